#pragma once
// WsHandler: the WebSocket capture's shared object, one per process. It
// holds the page socket registry, the URL filter and the store of recent
// strategy results, and does the per-method work of the Network.webSocket*
// events: register, mark, count frames, unpack, filter, and hand frames to
// the active strategy. The strategies hold the registry and the store too.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/analyzer/websocket/result_store.hpp"
#include "sorn/src/analyzer/websocket/url_filter.hpp"
#include "sorn/src/cdp/messages.hpp"

#include "common/async/rw_lock.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorn_lib::analyzer::websocket {

class WsHandler {
 public:
  // Empty registry and store, the default URL filter.
  explicit WsHandler(sorn::async::Executor ex);

  const std::shared_ptr<WsInstanceManager>& instance_manager() const { return instance_manager_; }
  const std::shared_ptr<WsResultStore>& result_store() const { return result_store_; }
  sorn::async::RwLock<UrlFilter>& url_filter() { return *url_filter_; }

  // One Network.webSocket* event of `target_id` ("" when unknown). A result
  // only for a received or sent frame the strategy parsed; it is also kept
  // in the store. The caller holds the strategy manager's read lock.
  boost::asio::awaitable<std::optional<strategy::StrategyParseResult>> handle_event(
      const cdp::CdpEvent& event, std::string target_id, const strategy::ParseStrategy& strategy);
  // The same, handing the result to `on_result` before the store takes it
  // over (no copy is made); true when there was one.
  using ResultSink = std::function<void(const strategy::StrategyParseResult&)>;
  boost::asio::awaitable<bool> handle_event(const cdp::CdpEvent& event, std::string target_id,
                                            const strategy::ParseStrategy& strategy, const ResultSink& on_result);

  // Appends to the store, keeping the newest kCaptureLimit.
  boost::asio::awaitable<void> push_ws_result(strategy::StrategyParseResult result);

 private:
  boost::asio::awaitable<bool> on_frame(const cdp::CdpEvent& event, bool received,
                                        const strategy::ParseStrategy& strategy, const ResultSink& on_result);

  std::shared_ptr<WsInstanceManager> instance_manager_;
  std::shared_ptr<sorn::async::RwLock<UrlFilter>> url_filter_;
  std::shared_ptr<WsResultStore> result_store_;
};

}  // namespace sorn_lib::analyzer::websocket
