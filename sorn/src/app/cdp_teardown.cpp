/*
 * Takes the manager out of its slot. It waits up to `limit` for the write lock. If the wait fails,
 * it ends Chrome's process group and aborts `held`, then waits without a limit.
 */
#include "sorn/src/app/cdp_teardown.hpp"

#include "sorn/src/chrome/process_group_kill.hpp"

namespace sorn_lib::app {

boost::asio::awaitable<std::optional<cdp::CdpManager>> take_cdp_manager(AppState& state,
                                                                        std::optional<cdp::CdpManager> held,
                                                                        std::chrono::milliseconds limit) {
  // An empty result means the limit passed while readers still held the slot.
  auto slot = co_await state.cdp_manager->write_for(limit);
  if (!slot) {
    std::optional<chrome::ChromeProcess> process;
    {
      auto held_process = co_await state.chrome_process->read();
      process = *held_process;  // copies share the one child
    }
    // The read lock is released before the kill, so killing never holds the process slot.
    if (process) co_await chrome::kill_process_group(std::move(*process));
    if (held) held->abort_connection();
    slot = co_await state.cdp_manager->write();
  }
  // Empties the slot and returns what it held, which may itself be empty.
  co_return std::exchange(**slot, std::nullopt);
}

}  // namespace sorn_lib::app
