#include "sorn/src/cdp/event_loop.hpp"

#include "sorn/src/cdp/dispatch.hpp"

#include "common/log/log.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace sorn_lib::cdp {
namespace {
constexpr const char* kTarget = "sorn_lib::cdp::event_loop";
}

boost::asio::awaitable<void> run_event_loop(std::shared_ptr<sorn::shell::EventSink> app, CdpEventReceiver events,
                                            sorn::async::WatchReceiver<bool> stop, SharedCdpManagerSlot cdp_manager,
                                            std::shared_ptr<analyzer::websocket::WsHandler> ws_handler,
                                            SharedStrategyManager strategy_manager,
                                            std::shared_ptr<cdp_target::TargetManager> target_manager) {
  using namespace boost::asio::experimental::awaitable_operators;
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Starting event loop");
  const auto executor = co_await boost::asio::this_coro::executor;
  // Member by member: GCC 12 mishandles braced temporaries inside coroutines.
  EventHandles handles;
  handles.app = std::move(app);
  handles.cdp_manager = std::move(cdp_manager);
  handles.ws_handler = std::move(ws_handler);
  handles.strategy_manager = std::move(strategy_manager);
  handles.pending_requests = std::make_shared<PendingRequests>(executor);
  handles.target_manager = std::move(target_manager);
  bool watching_stop = true;

  for (;;) {
    if (watching_stop && stop.get()) {
      SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown signal received");
      break;
    }
    std::optional<CdpMessage> item;
    if (watching_stop) {
      auto woken = co_await (stop.changed() || events.receive());
      if (woken.index() == 0) {
        // false: the sender was dropped without a value; serve the queue until it closes.
        if (!std::get<0>(woken)) watching_stop = false;
        else if (stop.get()) {
          SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown via watch channel");
          break;
        }
        continue;
      }
      item = std::move(std::get<1>(woken));
      // Both were ready at once: the stop wins and the item is not dispatched.
      if (item && stop.get()) {
        SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown via watch channel");
        break;
      }
    } else {
      item = co_await events.receive();
    }
    if (!item) {
      SORN_LOG_DEBUG(kTarget, "[EventLoop] Event channel closed");
      break;
    }
    if (auto* event = std::get_if<CdpEvent>(&*item)) co_await dispatch_cdp_event(std::move(*event), handles);
  }
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Event loop ended");
}

}  // namespace sorn_lib::cdp
