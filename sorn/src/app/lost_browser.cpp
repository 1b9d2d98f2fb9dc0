#include "sorn/src/app/lost_browser.hpp"

#include "sorn/src/chrome/process_group_kill.hpp"

#include "common/log/log.hpp"

#include <utility>

namespace sorn_lib::app {
namespace {

constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

}  // namespace

boost::asio::awaitable<void> forget_lost_browser(std::shared_ptr<AppState> state, cdp::CdpManager lost) {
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
  std::optional<chrome::ChromeProcess> process;
  {
    auto slot = co_await state->chrome_process->write();
    process = std::exchange(*slot, std::nullopt);
  }
  // Helpers of a crashed browser may outlive it; the group goes with it.
  if (process) co_await chrome::kill_process_group(std::move(*process));
  (co_await state->cdp_port->write())->reset();
  SORN_LOG_WARN(kTarget, "[EventLoop] Browser connection lost; connection state cleared");
}

}  // namespace sorn_lib::app
