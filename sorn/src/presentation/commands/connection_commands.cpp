/*
 * Implements the connection-wide commands and registers them on the router. get_connection_status
 * and close_chrome read or take apart the shared AppState slots (cdp_manager, cdp_port,
 * shutdown_tx, chrome_process) through their read and write guards. get_ws_results and
 * clear_ws_results work on the ws_handler's result store. close_chrome keeps a fixed order: signal
 * the event loop to stop, ask the browser to close, take and disconnect the manager, clear the
 * page socket and target registries, then end the process and forget the port. launch_chrome hands
 * its work to launch_and_connect and answers with that result as JSON.
 */
#include "sorn/src/presentation/commands/connection_commands.hpp"

#include "sorn/src/app/cdp_teardown.hpp"
#include "sorn/src/chrome/process_group_kill.hpp"
#include "sorn/src/presentation/commands/launch_command.hpp"

#include "common/log/log.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace sorn_lib::presentation::commands {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using sorn::shell::Args;
using sorn::shell::Reply;

constexpr const char* kTarget = "sorn_lib::presentation::commands";

// Suspends only this coroutine on a timer bound to the current executor; the thread stays free for
// other work.
asio::awaitable<void> pause(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

asio::awaitable<boost::json::value> get_connection_status(std::shared_ptr<app::AppState> state) {
  bool connected = false;
  {
    // The manager guard sits in its own block, so it is released before the port slot is read. The
    // two reads are not one snapshot, and a launch or close between them can make the pair
    // disagree.
    auto slot = co_await state->cdp_manager->read();
    connected = slot->has_value();
  }
  // An empty port stays null in the reply, as in {"connected": false, "cdp_port": null} after
  // close_chrome has reset it.
  std::optional<std::uint16_t> port = *(co_await state->cdp_port->read());
  boost::json::object status;
  status["connected"] = connected;
  status["cdp_port"] = port ? boost::json::value(*port) : boost::json::value(nullptr);
  co_return status;
}

asio::awaitable<boost::json::value> close_chrome(std::shared_ptr<app::AppState> state,
                                                 std::chrono::milliseconds slot_wait) {
  // elapsed_ms counts from entry, so each log line shows how long the close has taken so far.
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed_ms = [start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  SORN_LOG_INFO(kTarget, "[Command] close_chrome started");

  {
    // Sending true on the stop watch asks the event loop to end. With no sender stored, because
    // nothing was launched or a close already ran, this step is skipped.
    auto sender = co_await state->shutdown_tx->write();
    if (sender->has_value()) {
      (*sender)->send(true);
      SORN_LOG_INFO(kTarget, "[Command] Shutdown signal sent ({}ms)", elapsed_ms());
    }
  }
  // This pause comes between the stop signal and Browser.close, giving the event loop time to
  // react first.
  co_await pause(std::chrono::milliseconds(100));
  SORN_LOG_INFO(kTarget, "[Command] After shutdown sleep ({}ms)", elapsed_ms());

  // held outlives the read guard below and is handed to take_cdp_manager; it stays empty when no
  // manager was connected.
  std::optional<cdp::CdpManager> held;
  {
    auto slot = co_await state->cdp_manager->read();
    if (slot->has_value()) {
      held = **slot;  // copies share one state
      SORN_LOG_INFO(kTarget, "[Command] Sending Browser.close ({}ms)", elapsed_ms());
      // Waits only for room in the command queue, and not for ever.
      co_await (held->cdp_close_browser() || pause(slot_wait));
      SORN_LOG_INFO(kTarget, "[Command] Browser.close sent ({}ms)", elapsed_ms());
      co_await pause(std::chrono::milliseconds(100));
      SORN_LOG_INFO(kTarget, "[Command] After browser close sleep ({}ms)", elapsed_ms());
    }
  }

  SORN_LOG_INFO(kTarget, "[Command] Taking cdp_manager ({}ms)", elapsed_ms());
  // taken is empty when there was no manager to take. Only a taken manager is disconnected, and
  // reset then drops this copy.
  auto taken = co_await app::take_cdp_manager(*state, std::move(held), slot_wait);
  if (taken) {
    SORN_LOG_INFO(kTarget, "[Command] Calling disconnect ({}ms)", elapsed_ms());
    co_await taken->disconnect();
    SORN_LOG_INFO(kTarget, "[Command] Disconnect done ({}ms)", elapsed_ms());
    taken.reset();
  }

  (co_await state->shutdown_tx->write())->reset();
  // Both registries are cleared on every path, whether or not a manager was found.
  co_await state->ws_handler->instance_manager()->clear_ws_instances();
  SORN_LOG_INFO(kTarget, "[Command] WS instances cleared ({}ms)", elapsed_ms());
  co_await state->target_manager->clear();

  std::optional<chrome::ChromeProcess> process;
  {
    auto slot = co_await state->chrome_process->write();
    // std::exchange empties the slot while the write guard is held, so this call owns the process
    // and the slot is released before the kill.
    process = std::exchange(*slot, std::nullopt);
  }
  if (process) {
    // Only an exited process is left alone. Running and unknown both have their process group
    // killed, the unknown case without a log line.
    switch (process->poll()) {
      case chrome::ChromeProcess::State::exited:
        SORN_LOG_INFO(kTarget, "[Command] Chrome already exited ({}ms)", elapsed_ms());
        break;
      case chrome::ChromeProcess::State::running:
        SORN_LOG_INFO(kTarget, "[Command] Chrome still running, killing ({}ms)", elapsed_ms());
        co_await chrome::kill_process_group(*process);
        break;
      case chrome::ChromeProcess::State::unknown:
        co_await chrome::kill_process_group(*process);
        break;
    }
  }
  (co_await state->cdp_port->write())->reset();

  SORN_LOG_INFO(kTarget, "[Command] Chrome closed successfully (total: {}ms)", elapsed_ms());
  // Every path ends here, so the command answers null even when nothing was connected.
  co_return nullptr;
}

asio::awaitable<boost::json::value> get_ws_results(std::shared_ptr<app::AppState> state) {
  const auto results = co_await state->ws_handler->result_store()->snapshot();
  boost::json::array out;
  out.reserve(results.size());
  // Each stored result is converted by its own to_json, in the order snapshot gives them.
  for (const auto& result : results) out.push_back(result.to_json());
  co_return out;
}

asio::awaitable<boost::json::value> clear_ws_results(std::shared_ptr<app::AppState> state) {
  co_await state->ws_handler->result_store()->clear();
  co_return nullptr;
}

void register_connection_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state,
                                  std::shared_ptr<sorn::shell::EventSink> app) {
  using Task = asio::awaitable<Reply>;
  // Rejects when url is missing and passes launch_and_connect's error on unchanged. Otherwise it
  // answers with the LaunchChromeResult as JSON.
  router.add_task("launch_chrome", [state, app](Args args) -> Task {
    auto url = args.text("url");
    if (!url.ok()) co_return std::move(url).take_error();
    auto launched = co_await launch_and_connect(app, state, std::move(*url));
    if (!launched.ok()) co_return std::move(launched).take_error();
    co_return launched->to_json();
  });
  router.add_task("get_connection_status", [state](Args) -> Task { co_return co_await get_connection_status(state); });
  // close_chrome is registered with its default slot_wait of two seconds.
  router.add_task("close_chrome", [state](Args) -> Task { co_return co_await close_chrome(state); });
  router.add_task("get_ws_results", [state](Args) -> Task { co_return co_await get_ws_results(state); });
  router.add_task("clear_ws_results", [state](Args) -> Task { co_return co_await clear_ws_results(state); });
}

}  // namespace sorn_lib::presentation::commands
