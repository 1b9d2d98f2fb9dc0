#include "sorn/src/cdp/event_loop.hpp"

#include "sorn/src/cdp/dispatch.hpp"

#include "common/log/log.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <atomic>
#include <functional>

namespace sorn_lib::cdp {
namespace {

constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

// Shared by the loop and its stop watcher.
struct StopState {
  std::atomic<bool> waiting{false};        // the loop waits for the queue
  std::atomic<bool> woke_waiting{false};   // the stop came during such a wait
};

// Waits on the stop signal beside the loop (the loop itself only ever waits
// on the queue, so no wait is cancelled). A true value closes the queue,
// which wakes the loop; it then sees the stop before any queued event. The
// watcher ends at a true value or when the sender is gone.
boost::asio::awaitable<void> watch_stop(sorn::async::WatchReceiver<bool> stop, std::shared_ptr<StopState> state,
                                        std::function<void()> close_queue) {
  for (;;) {
    const bool changed = co_await stop.changed();
    if (!changed) co_return;
    const bool stopping = stop.get();
    if (stopping) {
      state->woke_waiting = state->waiting.load();
      close_queue();
      co_return;
    }
  }
}

}  // namespace

boost::asio::awaitable<EventLoopEnd> run_event_loop(std::shared_ptr<sorn::shell::EventSink> app, CdpEventReceiver events,
                                            sorn::async::WatchReceiver<bool> stop, SharedCdpManagerSlot cdp_manager,
                                            std::shared_ptr<analyzer::websocket::WsHandler> ws_handler,
                                            SharedStrategyManager strategy_manager,
                                            std::shared_ptr<cdp_target::TargetManager> target_manager) {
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

  auto stop_state = std::make_shared<StopState>();
  // Named copies: GCC 12 mishandles temporaries passed into a coroutine call here.
  sorn::async::WatchReceiver<bool> watcher_stop = stop;
  std::function<void()> close_queue = events.closer();
  boost::asio::co_spawn(executor, watch_stop(std::move(watcher_stop), stop_state, std::move(close_queue)),
                        boost::asio::detached);

  EventLoopEnd end = EventLoopEnd::stopped;
  for (;;) {
    if (stop.get()) {
      if (stop_state->woke_waiting)
        SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown via watch channel");
      else
        SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown signal received");
      break;
    }
    stop_state->waiting = true;
    auto item = co_await events.receive();
    stop_state->waiting = false;
    if (stop.get()) continue;  // a pending stop wins over queued events
    if (!item) {
      SORN_LOG_DEBUG(kTarget, "[EventLoop] Event channel closed");
      end = EventLoopEnd::queue_closed;
      break;
    }
    if (auto* event = std::get_if<CdpEvent>(&*item)) co_await dispatch_cdp_event(std::move(*event), handles);
  }
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Event loop ended");
  co_return end;
}

}  // namespace sorn_lib::cdp
