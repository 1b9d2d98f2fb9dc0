#include "sorn/src/presentation/commands/launch_command.hpp"

#include "sorn/src/app/lost_connection.hpp"
#include "sorn/src/cdp/event_loop.hpp"
#include "sorn/src/chrome/chrome_discovery.hpp"
#include "sorn/src/chrome/chrome_launcher.hpp"
#include "sorn/src/chrome/process_group_kill.hpp"

#include "common/async/offload.hpp"
#include "common/async/serial_executor.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

namespace sorn_lib::presentation::commands {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr const char* kTarget = "sorn_lib::presentation::commands";
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// One GET of the version endpoint; the status, or nothing on a transport
// error or when `limit` passes.
asio::awaitable<std::optional<unsigned>> probe_status(std::uint16_t port, std::chrono::milliseconds limit) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  stream.expires_after(limit);
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  if (auto [ec] = co_await stream.async_connect(endpoint, kTuple); ec) co_return std::nullopt;
  http::request<http::empty_body> request{http::verb::get, "/json/version", 11};
  request.set(http::field::host, fmt::format("127.0.0.1:{}", port));
  if (auto [ec, n] = co_await http::async_write(stream, request, kTuple); ec) co_return std::nullopt;
  // Only the status line and headers matter; the body is not read.
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  parser.skip(true);
  if (auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, kTuple); ec) co_return std::nullopt;
  co_return parser.get().result_int();
}

asio::awaitable<void> pause(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

// The launch's event loop; an end without a stop means the connection is
// gone (the browser with it, or not), and the state must stop saying it is
// connected.
asio::awaitable<void> serve_events(std::shared_ptr<sorn::shell::EventSink> app, std::shared_ptr<app::AppState> state,
                                   cdp::CdpManager manager, cdp::CdpEventReceiver events,
                                   sorn::async::WatchReceiver<bool> stop) {
  // Named copies: GCC 12 mishandles temporaries passed into a coroutine call.
  auto slot = state->cdp_manager;
  auto ws_handler = state->ws_handler;
  auto strategy_manager = state->strategy_manager;
  auto target_manager = state->target_manager;
  const auto end = co_await cdp::run_event_loop(std::move(app), std::move(events), std::move(stop), std::move(slot),
                                                std::move(ws_handler), std::move(strategy_manager),
                                                std::move(target_manager));
  if (end != cdp::EventLoopEnd::stopped) co_await app::forget_lost_connection(std::move(state), std::move(manager));
}

// Chrome started but unusable: end its process group (the reaper collects it).
asio::awaitable<void> abandon(chrome::LaunchedChrome& launched) {
  co_await chrome::kill_process_group(launched.process);
}

// Looking for Chrome, preparing its profile folder and starting it touch the
// file system and the process table: done on the blocking pool.
sorn::Result<chrome::LaunchedChrome> find_and_spawn(const ChromeFinder& find_chrome, std::string url) {
  const auto chrome_path = find_chrome ? find_chrome() : chrome::find_chrome();
  if (!chrome_path) return sorn::fail("Chrome이 설치되어 있지 않습니다.");
  chrome::ChromeLaunchOptions options;
  options.url = std::move(url);
  options.disable_gpu = true;
  options.app_mode = true;
  return chrome::spawn_chrome(*chrome_path, std::move(options));
}

}  // namespace

boost::json::value LaunchChromeResult::to_json() const {
  boost::json::object out;
  out["success"] = success;
  out["cdp_port"] = cdp_port ? boost::json::value(*cdp_port) : boost::json::value(nullptr);
  out["message"] = message;
  return out;
}

asio::awaitable<sorn::Result<void>> wait_for_devtools(std::uint16_t port, DevToolsWait wait) {
  for (int attempt = 0; attempt < wait.tries; ++attempt) {
    co_await pause(wait.pause);
    const auto status = co_await probe_status(port, wait.try_limit);
    if (status && *status >= 200 && *status <= 299) co_return sorn::success();
  }
  co_return chrome::LaunchError::cdp_connection_failed();
}

asio::awaitable<sorn::Result<LaunchChromeResult>> launch_and_connect(std::shared_ptr<sorn::shell::EventSink> app,
                                                                     std::shared_ptr<app::AppState> state,
                                                                     std::string url, ChromeFinder find_chrome) {
  auto start = [&find_chrome, &url] { return find_and_spawn(find_chrome, std::move(url)); };
  auto spawned = co_await sorn::async::offload(std::move(start));
  if (!spawned) co_return std::move(spawned).take_error();
  chrome::LaunchedChrome launched = std::move(*spawned);
  const std::uint16_t port = launched.port;

  if (auto ready = co_await wait_for_devtools(port); !ready) {
    co_await abandon(launched);
    co_return sorn::fail(ready.error());
  }

  // Connect before publishing anything, so a failure leaves AppState untouched.
  cdp::CdpManager manager(co_await asio::this_coro::executor, port);
  if (auto connected = co_await manager.connect(); !connected) {
    co_await abandon(launched);
    co_return sorn::fail(connected.error().display());
  }
  if (auto discovered = co_await manager.set_discover_targets(true); !discovered) {
    co_await manager.disconnect();
    co_await abandon(launched);
    co_return sorn::fail(discovered.error().display());
  }
  auto events = co_await manager.take_event_receiver();
  if (!events) {
    co_await manager.disconnect();
    co_await abandon(launched);
    co_return sorn::fail("Failed to take event receiver");
  }

  // A replaced process, manager or stop sender is dropped, not ended.
  *(co_await state->chrome_process->write()) = std::move(launched.process);
  *(co_await state->cdp_port->write()) = port;
  *(co_await state->cdp_manager->write()) = manager;
  auto stop = sorn::async::make_watch(co_await asio::this_coro::executor, false);
  *(co_await state->shutdown_tx->write()) = std::move(stop.sender);

  // Serial: the loop races the stop signal against the queue.
  asio::co_spawn(sorn::async::serial_executor(co_await asio::this_coro::executor),
                 serve_events(app, state, manager, std::move(*events), std::move(stop.receiver)), asio::detached);
  SORN_LOG_INFO(kTarget, "[Command] Event loop started (deadlock-free)");

  LaunchChromeResult result;
  result.cdp_port = port;
  result.message = fmt::format("Chrome이 포트 {}에서 실행되었습니다.", port);
  co_return result;
}

}  // namespace sorn_lib::presentation::commands
