#include "sorn/src/cdp/event_loop.hpp"

#include "sorn/src/cdp/dispatch.hpp"
#include "sorn/src/cdp/frame_tap.hpp"

#include "common/core/exception_text.hpp"
#include "common/log/log.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace sorn_lib::cdp {
namespace {

constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

using namespace boost::asio::experimental::awaitable_operators;

boost::asio::awaitable<EventLoopEnd> serve_queue(CdpEventReceiver& events, sorn::async::WatchReceiver<bool>& stop,
                                                 const EventHandles& handles) {
  // False once a later launch dropped the stop sender: the loop then serves
  // its queue until that closes.
  bool watching = true;
  for (;;) {
    if (stop.get()) {
      SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown signal received");
      co_return EventLoopEnd::stopped;
    }
    if (watching) {
      // The queue wait takes nothing, so losing the race loses no event; the
      // stop signal is looked at first whichever of the two woke the loop.
      auto woken = co_await (stop.changed() || events.ready());
      const bool stop_changed = woken.index() == 0 ? std::get<0>(woken) : stop.take_change();
      if (woken.index() == 0 && !stop_changed) {
        watching = false;
        continue;
      }
      if (stop_changed) {
        if (stop.get()) {
          SORN_LOG_DEBUG(kTarget, "[EventLoop] Shutdown via watch channel");
          co_return EventLoopEnd::stopped;
        }
        continue;
      }
    }
    auto item = co_await events.receive();
    if (!item) {
      SORN_LOG_DEBUG(kTarget, "[EventLoop] Event channel closed");
      co_return EventLoopEnd::queue_closed;
    }
    // The stop value is not looked at during a dispatch: it takes effect at
    // the top of the next iteration.
    if (auto* event = std::get_if<CdpEvent>(&*item)) co_await dispatch_cdp_event(std::move(*event), handles);
    events.dispatched();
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

  // Received frames are handled where they are read while this loop has
  // nothing unfinished.
  events.set_tap(received_frame_tap(handles, stop));

  EventLoopEnd end = EventLoopEnd::failed;
  std::exception_ptr failure;
  try {
    end = co_await serve_queue(events, stop, handles);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Nothing more is read for this launch: the closed queue ends the
    // connection, and the launch reports it lost.
    SORN_LOG_ERROR(kTarget, "[EventLoop] Event loop failed: {}", sorn::exception_text(failure));
    events.close();
  }
  events.set_tap(std::nullopt);
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Event loop ended");
  co_return end;
}

}  // namespace sorn_lib::cdp
