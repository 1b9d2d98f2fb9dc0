/*
 * Builds the EventTap for Network.webSocketFrameReceived. One immutable TapState holds the handles
 * and the stop receiver, and every call of the tap shares it. A call runs handle_websocket_event
 * with the current strategy and returns true; returning false leaves the frame to the event queue.
 */
#include "sorn/src/cdp/frame_tap.hpp"

#include "sorn/src/cdp/ws_capture.hpp"

namespace sorn_lib::cdp {
namespace {

namespace asio = boost::asio;

struct TapState {
  EventHandles handles;
  sorn::async::WatchReceiver<bool> stop;
};

asio::awaitable<bool> take_frame(std::shared_ptr<const TapState> state, CdpEvent& event) {
  // A stop is checked before the strategy manager is touched, so a loop that is shutting down gets
  // the frame back at once.
  if (state->stop.get()) co_return false;
  auto manager = state->handles.strategy_manager->try_read();
  if (!manager) co_return false;
  co_await handle_websocket_event(event, state->handles, (*manager)->strategy());
  co_return true;
}

}  // namespace

EventTap received_frame_tap(EventHandles handles, sorn::async::WatchReceiver<bool> stop) {
  auto state = std::make_shared<const TapState>(TapState{std::move(handles), std::move(stop)});
  EventTap tap;
  tap.method = "Network.webSocketFrameReceived";
  tap.handle = [state](CdpEvent& event) { return take_frame(state, event); };
  return tap;
}

}  // namespace sorn_lib::cdp
