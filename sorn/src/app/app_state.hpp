#pragma once
// The one shared state of sorn: a record of shared handles created once at
// start-up and never replaced. Every field whose value changes later sits
// behind its own async reader-writer lock (no lock over the whole state, so a
// reader of two fields takes their locks one after the other); ws_handler,
// target_manager and automation guard their own insides.
#include "sorn/src/analyzer/strategy/shared_handles.hpp"
#include "sorn/src/analyzer/strategy/strategy_manager.hpp"
#include "sorn/src/analyzer/strategy/user_profile.hpp"
#include "sorn/src/analyzer/websocket/handler.hpp"
#include "sorn/src/automation/scheduler.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"
#include "sorn/src/chrome/chrome_process.hpp"
#include "sorn/src/storage/option_storage.hpp"

#include "common/async/rw_lock.hpp"
#include "common/async/watch.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace sorn_lib::app {

template <class T>
using Shared = std::shared_ptr<sorn::async::RwLock<T>>;

struct AppState {
  // Empty until launch_chrome connects; the strategies hold this same slot.
  analyzer::strategy::CdpSlot cdp_manager;
  // Starts with prog; the setup sequence gives it the application handle.
  Shared<analyzer::strategy::StrategyManager> strategy_manager;
  std::shared_ptr<analyzer::websocket::WsHandler> ws_handler;
  std::shared_ptr<cdp_target::TargetManager> target_manager;
  // The event loop's stop signal, stored by launch_chrome.
  Shared<std::optional<sorn::async::WatchSender<bool>>> shutdown_tx;
  Shared<std::optional<chrome::ChromeProcess>> chrome_process;
  Shared<std::optional<std::uint16_t>> cdp_port;
  // Filled once by the setup sequence; stays empty when opening failed.
  Shared<std::optional<std::shared_ptr<storage::OptionStorage>>> option_storage;
  std::shared_ptr<automation::AutomationScheduler> automation;
  // The identity the game strategies publish as "strategy_info"; none is
  // configured yet, so it stays empty.
  analyzer::strategy::UserProfileSlot user_profile;
};

// Builds every field and hands the strategy manager (and its prog) the result
// store, the WebSocket map, the cdp slot and the user profile slot.
std::shared_ptr<AppState> app_state_new(sorn::async::Executor ex);

}  // namespace sorn_lib::app
