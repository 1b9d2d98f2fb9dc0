/*
 * Builds the shared AppState once per process from one executor, which every lock and handler
 * receives. The strategy manager is wired to handles taken from the WebSocket handler, the
 * DevTools slot and the profile slot before it is moved behind its lock. The static assertion ties
 * the strategies' slot type to the DevTools layer's type.
 */
#include "sorn/src/app/app_state.hpp"

#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include <type_traits>

namespace sorn_lib::app {

// The strategies declare the slot without the DevTools headers; it must stay
// the very type the DevTools layer defines.
static_assert(std::is_same_v<analyzer::strategy::CdpSlot, cdp::SharedCdpManagerSlot>);

std::shared_ptr<AppState> app_state_new(sorn::async::Executor ex) {
  using sorn::async::RwLock;
  auto state = std::make_shared<AppState>();

  // Created first because the strategy manager below takes its result store and instance map from
  // it.
  state->ws_handler = std::make_shared<analyzer::websocket::WsHandler>(ex);

  analyzer::strategy::StrategyManager manager(
      [ex](std::string_view id) { return analyzer::strategy::create_strategy(id, ex); });
  state->cdp_manager = cdp::make_cdp_manager_slot(ex);
  state->user_profile = std::make_shared<RwLock<std::optional<analyzer::strategy::UserProfile>>>(ex);
  manager.set_ws_result_store(state->ws_handler->result_store());
  manager.set_ws_instance_manager(state->ws_handler->instance_manager());
  manager.set_cdp_manager(state->cdp_manager);
  manager.set_user_info(state->user_profile);
  // Moved behind its lock only after every handle is set, so no other reader can see a half-wired
  // manager.
  state->strategy_manager = std::make_shared<RwLock<analyzer::strategy::StrategyManager>>(ex, std::move(manager));

  state->target_manager = std::make_shared<cdp_target::TargetManager>(ex);
  state->shutdown_tx = std::make_shared<RwLock<std::optional<sorn::async::WatchSender<bool>>>>(ex);
  state->chrome_process = std::make_shared<RwLock<std::optional<chrome::ChromeProcess>>>(ex);
  state->cdp_port = std::make_shared<RwLock<std::optional<std::uint16_t>>>(ex);
  state->option_storage = std::make_shared<RwLock<std::optional<std::shared_ptr<storage::OptionStorage>>>>(ex);
  // The scheduler runs against the system clock.
  state->automation = std::make_shared<automation::AutomationScheduler>(ex, automation::system_scheduler_clock());
  return state;
}

}  // namespace sorn_lib::app
