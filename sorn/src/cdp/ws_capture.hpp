#pragma once
// The event loop's side of the WebSocket capture, for every event whose
// method begins with "Network.webSocket": starts the binding task of a new
// socket (whatever the filters decide), finds the event's target, lets the
// WsHandler do the per-method work under the strategy manager's read lock,
// and emits parse_result for a result. For a frame the strategy runs first
// (its signals leave at once), then the bookkeeping: activity, result
// store, parse_result.
#include "sorn/src/cdp/event_handles.hpp"
#include "sorn/src/cdp/messages.hpp"

#include <boost/asio/awaitable.hpp>

namespace sorn_lib::cdp {

boost::asio::awaitable<void> handle_websocket_event(const CdpEvent& event, const EventHandles& handles);
// The same with the strategy manager's read lock already held.
boost::asio::awaitable<void> handle_websocket_event(const CdpEvent& event, const EventHandles& handles,
                                                    const analyzer::strategy::ParseStrategy& strategy);

}  // namespace sorn_lib::cdp
