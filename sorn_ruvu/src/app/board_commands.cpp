#include "sorn_ruvu/src/app/board_commands.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"
#include "sorn_ruvu/src/pattern_step/pattern_commands.hpp"

namespace sorn_ruvu_lib::app {
namespace {

using sorn::shell::Args;
using sorn::shell::Reply;
using sorn::shell::text_reply;

Reply result_reply(sorn::Result<std::string> result) {
  if (!result.ok()) return std::move(result).take_error();
  return text_reply(std::move(*result));
}

void register_socket_commands(sorn::shell::CommandRouter& router, const std::shared_ptr<BoardState>& state) {
  router.add_inline("ws_connect", [state](const Args&) -> Reply {
    std::string url;
    {
      std::lock_guard lock(state->ws_url.mutex);
      url = state->ws_url.value;
    }
    return result_reply(state->game.connect(url));
  });
  router.add_inline("ws_send", [state](const Args& args) -> Reply {
    auto message = args.text("message");
    if (!message.ok()) return std::move(message).take_error();
    return result_reply(state->game.send(*message));
  });
  router.add_inline("ws_disconnect", [state](const Args&) -> Reply { return text_reply(state->game.disconnect()); });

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

  router.add_inline("follow_ws_connect", [state](const Args&) -> Reply {
    if (!state->follow_url) {
      return result_reply(state->follow.refuse_connect("the relay host is not set (SORN_RUVU_RELAY_HOST)"));
    }
    return result_reply(state->follow.connect(*state->follow_url));
  });
  router.add_inline("follow_ws_send", [state](const Args& args) -> Reply {
    auto message = args.text("message");
    if (!message.ok()) return std::move(message).take_error();
    return result_reply(state->follow.send(*message));
  });
  router.add_inline("follow_ws_disconnect",
                    [state](const Args&) -> Reply { return text_reply(state->follow.disconnect()); });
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
  register_http_commands(router);
  register_pattern_service_commands(router, state);
}

}  // namespace sorn_ruvu_lib::app
