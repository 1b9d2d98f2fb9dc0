#include "sorn_ruvu/src/app/board_commands.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"
#include "sorn_ruvu/src/app/work_reply.hpp"
#include "sorn_ruvu/src/pattern_step/pattern_commands.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

namespace sorn_ruvu_lib::app {
namespace {

using sorn::shell::Args;
using sorn::shell::Reply;
using sorn::shell::text_reply;

Reply result_reply(sorn::Result<std::string> result) {
  if (!result.ok()) return std::move(result).take_error();
  return text_reply(std::move(*result));
}

// A connect lets the new connection's reader go only once the reply is on
// its way: the router answers as soon as the task returns, before anything
// posted meanwhile, so the page reads "connected" before the first frame.
boost::asio::awaitable<Reply> connect_reply(net::SocketLink& link, std::string url) {
  auto executor = co_await boost::asio::this_coro::executor;
  auto work = [&link, target = std::move(url)] { return link.open(target); };
  auto opened = co_await link.commands().run(executor, std::move(work));
  if (!opened.ok()) co_return std::move(opened).take_error();
  if (opened->start_reading) boost::asio::post(executor, std::move(opened->start_reading));
  co_return result_reply(std::move(opened->reply));
}

// The send and disconnect commands of one socket, both on its queue.
void add_send_and_disconnect(sorn::shell::CommandRouter& router, const std::string& prefix,
                             const std::shared_ptr<BoardState>& state, net::SocketLink BoardState::*socket) {
  router.add_task(prefix + "send", [state, socket](Args args) -> boost::asio::awaitable<Reply> {
    auto message = args.text("message");
    if (!message.ok()) co_return std::move(message).take_error();
    net::SocketLink& link = (*state).*socket;
    auto work = [&link, text = std::move(*message)] { return link.send(text); };
    co_return co_await work_reply(link.commands(), std::move(work));
  });
  router.add_task(prefix + "disconnect", [state, socket](Args) -> boost::asio::awaitable<Reply> {
    net::SocketLink& link = (*state).*socket;
    auto work = [&link] { return link.disconnect(); };
    co_return co_await work_reply(link.commands(), std::move(work));
  });
}

void register_socket_commands(sorn::shell::CommandRouter& router, const std::shared_ptr<BoardState>& state) {
  // The socket commands block on the network (connect, send) or must wait
  // for those queued before them (disconnect): they run as tasks, each on
  // its socket's command queue, never on the window's thread.
  router.add_task("ws_connect", [state](Args) -> boost::asio::awaitable<Reply> {
    std::string url;
    {
      std::lock_guard lock(state->ws_url.mutex);
      url = state->ws_url.value;
    }
    co_return co_await connect_reply(state->game, std::move(url));
  });
  add_send_and_disconnect(router, "ws_", state, &BoardState::game);

  router.add_inline("ws_set_url", [state](const Args& args) -> Reply {
    auto url = args.text("url");
    if (!url.ok()) return std::move(url).take_error();
    std::lock_guard lock(state->ws_url.mutex);
    state->ws_url.value = *url;
    SORN_LOG_DEBUG(kLogTarget, "WebSocket URL set to {}", *url);
    std::string reply = R"({"status":"ok","url":)";
    sorn::json::append_string(reply, *url);
    reply.push_back('}');
    return text_reply(std::move(reply));
  });
  router.add_inline("ws_get_url", [state](const Args&) -> Reply {
    std::lock_guard lock(state->ws_url.mutex);
    return text_reply(state->ws_url.value);
  });

  router.add_task("follow_ws_connect", [state](Args) -> boost::asio::awaitable<Reply> {
    if (!state->follow_url) {
      co_return result_reply(state->follow.refuse_connect("the relay host is not set (SORN_RUVU_RELAY_HOST)"));
    }
    co_return co_await connect_reply(state->follow, *state->follow_url);
  });
  add_send_and_disconnect(router, "follow_ws_", state, &BoardState::follow);
}

void register_settings_commands(sorn::shell::CommandRouter& router, const std::shared_ptr<BoardState>& state) {
  router.add_inline("is_sample_mode", [state](const Args&) -> Reply { return boost::json::value(state->sample_mode); });

  router.add_inline("get_settings", [state](const Args&) -> Reply {
    std::lock_guard lock(state->settings.mutex);
    return text_reply(settings_compact_text(state->settings.value));
  });

  router.add_inline("save_settings", [state](const Args& args) -> Reply {
    auto text = args.text("settingsJson");
    if (!text.ok()) return std::move(text).take_error();
    auto parsed = parse_settings(*text);
    if (!parsed.ok()) return sorn::fail("Parse error: " + parsed.error());
    {
      std::lock_guard lock(state->ws_url.mutex);
      state->ws_url.value = game_socket_url(*parsed);
    }
    // The file is written with no lock held; a failed write keeps the old
    // record (the URL above has already taken the new port).
    if (auto written = write_settings(state->settings_path, *parsed); !written.ok())
      return std::move(written).take_error();
    {
      std::lock_guard lock(state->settings.mutex);
      state->settings.value = *parsed;
    }
    SORN_LOG_DEBUG(kLogTarget, "Settings saved to {}", state->settings_path.string());
    return text_reply(R"({"status":"ok"})");
  });
}

}  // namespace

void register_board_commands(sorn::shell::CommandRouter& router, std::shared_ptr<BoardState> state) {
  register_socket_commands(router, state);
  register_settings_commands(router, state);
  pattern_step::register_pattern_commands(router, state->engine);
  register_http_commands(router, state);
  register_pattern_service_commands(router, state);
}

}  // namespace sorn_ruvu_lib::app
