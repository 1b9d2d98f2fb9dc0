#include "sorn/src/app/cdp_teardown.hpp"

namespace sorn_lib::app {

boost::asio::awaitable<std::optional<cdp::CdpManager>> take_cdp_manager(AppState& state,
                                                                        std::optional<cdp::CdpManager> held,
                                                                        std::chrono::milliseconds limit) {
  auto slot = co_await state.cdp_manager->write_for(limit);
  if (!slot) {
    if (auto process = co_await state.chrome_process->read(); process->has_value()) (*process)->kill_group();
    if (held) held->abort_connection();
    slot = co_await state.cdp_manager->write();
  }
  co_return std::exchange(**slot, std::nullopt);
}

}  // namespace sorn_lib::app
