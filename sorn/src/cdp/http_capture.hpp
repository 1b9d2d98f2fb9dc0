#pragma once
// HTTP response capture inside the event loop: Network.requestWillBeSent
// records the requests the active strategy wants (after the static-asset
// pre-filter); Network.loadingFinished fetches the body on the page's
// session and hands it to the strategy's parse_http, emitting parse_result;
// Network.loadingFailed forgets the request. Failures end the handling of
// the one event with at most a debug line.
#include "sorn/src/cdp/event_handles.hpp"
#include "sorn/src/cdp/messages.hpp"

#include <boost/asio/awaitable.hpp>

namespace sorn_lib::cdp {

boost::asio::awaitable<void> handle_http_event(const CdpEvent& event, const EventHandles& handles);

}  // namespace sorn_lib::cdp
