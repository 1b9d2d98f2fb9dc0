#include "sorn/src/app/lost_connection.hpp"

#include "common/async/offload.hpp"
#include "common/log/log.hpp"

#include <utility>

namespace sorn_lib::app {
namespace {

constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

}  // namespace

boost::asio::awaitable<void> forget_lost_connection(std::shared_ptr<AppState> state, cdp::CdpManager lost,
                                                    std::chrono::milliseconds exit_wait) {
  // Requests still waiting on the dead socket hold the slot for reading;
  // ending the connection fails them at once, so the write lock comes.
  lost.abort_connection();
  {
    auto slot = co_await state->cdp_manager->write();
    if (!slot->has_value() || !(*slot)->same_as(lost)) co_return;
    slot->reset();
  }
  co_await lost.disconnect();
  (co_await state->shutdown_tx->write())->reset();
  co_await state->ws_handler->instance_manager()->clear_ws_instances();
  co_await state->target_manager->clear();

  // The socket closes a moment before the browser process is collected,
  // so its reaper is given a while to say so.
  std::optional<chrome::ChromeProcess> process;
  {
    auto slot = co_await state->chrome_process->read();
    process = *slot;
  }
  bool exited = true;
  if (process) {
    auto wait = [process, exit_wait] { return process->wait_for_exit(exit_wait); };
    exited = co_await sorn::async::offload(std::move(wait));
  }
  if (!exited) {
    SORN_LOG_ERROR(kTarget, "[EventLoop] DevTools connection lost while Chrome still runs; "
                            "connection state cleared, Chrome left to close_chrome");
    co_return;
  }
  {
    // A later launch may have put its own browser there meanwhile.
    auto slot = co_await state->chrome_process->write();
    if (slot->has_value() && !(process && (*slot)->same_as(*process))) co_return;
    slot->reset();
  }
  (co_await state->cdp_port->write())->reset();
  SORN_LOG_WARN(kTarget, "[EventLoop] Browser connection lost; connection state cleared");
}

}  // namespace sorn_lib::app
