#pragma once
// The shared handles an event loop lends to every dispatch: the front-end
// emitter, the cdp_manager slot, the WebSocket capture, the strategy manager,
// the loop's own map of HTTP requests in flight, and the target registry.
#include "common/async/rw_lock.hpp"
#include "common/shell/event_sink.hpp"
#include "sorn/src/analyzer/strategy/strategy_manager.hpp"
#include "sorn/src/analyzer/websocket/handler.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace sorn_lib::cdp {

// One HTTP request of interest that has not finished loading.
struct PendingHttpRequest {
  std::string url;
  std::string filter_name;
  std::optional<std::string> session_id;  // the page's flat session
};

// DevTools request id -> request; one per event loop run.
using PendingRequests = sorn::async::RwLock<std::unordered_map<std::string, PendingHttpRequest>>;

using SharedStrategyManager = std::shared_ptr<sorn::async::RwLock<analyzer::strategy::StrategyManager>>;

struct EventHandles {
  std::shared_ptr<sorn::shell::EventSink> app;
  SharedCdpManagerSlot cdp_manager;
  std::shared_ptr<analyzer::websocket::WsHandler> ws_handler;
  SharedStrategyManager strategy_manager;
  std::shared_ptr<PendingRequests> pending_requests;
  std::shared_ptr<cdp_target::TargetManager> target_manager;
};

}  // namespace sorn_lib::cdp
