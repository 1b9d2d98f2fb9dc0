/*
 * Runs the close path as one coroutine, in order: signal the event loop to stop, queue
 * Browser.close, pause for a short grace period, take the DevTools manager out and disconnect it,
 * then end Chrome if it is still running. Each shared slot is emptied as it is handled, so a
 * second run finds nothing left to do. The grace pause uses a timer on the coroutine's own
 * executor.
 */
#include "sorn/src/app/exit_sequence.hpp"

#include "sorn/src/app/cdp_teardown.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/chrome/process_group_kill.hpp"

#include "common/async/runtime.hpp"
#include "common/log/log.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

namespace sorn_lib::app {
namespace {

constexpr std::string_view kTarget = "sorn_lib";
constexpr auto kBrowserCloseGrace = std::chrono::milliseconds(100);

}  // namespace

boost::asio::awaitable<void> app_exit_task(std::shared_ptr<AppState> state) {
  const auto started = std::chrono::steady_clock::now();
  // Whole milliseconds since the task began; each log line reports this value.
  const auto elapsed_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  };

  {
    // Sending needs the sender itself, so this takes the write side; the
    // sender stays in place.
    auto sender = co_await state->shutdown_tx->write();
    if (sender->has_value()) {
      (*sender)->send(true);
      SORN_LOG_INFO(kTarget, "[APP-EXIT] Shutdown signal sent ({}ms)", elapsed_ms());
    }
  }

  // A copy of the manager is kept outside the lock, so take_cdp_manager can abort it if readers
  // still block the slot.
  std::optional<cdp::CdpManager> held;
  {
    auto slot = co_await state->cdp_manager->read();
    if (slot->has_value()) {
      SORN_LOG_INFO(kTarget, "[APP-EXIT] Sending Browser.close ({}ms)", elapsed_ms());
      // Copies share one state; the read lock is held until it is queued.
      held = **slot;
      co_await held->cdp_close_browser();
    }
  }

  // Gives the browser 100 ms to act on Browser.close before the connection is torn down.
  boost::asio::steady_timer grace(co_await boost::asio::this_coro::executor, kBrowserCloseGrace);
  co_await grace.async_wait(boost::asio::use_awaitable);

  auto taken = co_await take_cdp_manager(*state, std::move(held));
  if (taken) co_await taken->disconnect();
  // Drops the taken manager right after it has disconnected.
  taken.reset();

  std::optional<chrome::ChromeProcess> process;
  {
    auto slot = co_await state->chrome_process->write();
    // The process is moved out and the slot emptied under the write lock, so a concurrent or later
    // run finds no process.
    process = std::move(*slot);
    slot->reset();
  }
  // A process that has already exited is not killed again.
  if (process && process->poll() == chrome::ChromeProcess::State::running) {
    SORN_LOG_INFO(kTarget, "[APP-EXIT] Killing Chrome process ({}ms)", elapsed_ms());
    co_await chrome::kill_process_group(std::move(*process));
  }

  SORN_LOG_INFO(kTarget, "[APP-EXIT] Cleanup complete (total: {}ms)", elapsed_ms());
}

void on_close_requested(sorn::async::Runtime& runtime, std::shared_ptr<AppState> state) {
  // Blocks the calling thread until every step has finished.
  runtime.block_on(app_exit_task(std::move(state)));
}

}  // namespace sorn_lib::app
