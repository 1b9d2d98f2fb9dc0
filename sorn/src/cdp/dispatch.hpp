#pragma once
// The per-event handler of the event loop: keeps the target registry and
// execution contexts current, tells the front end about target changes, and
// hands attach, HTTP and WebSocket events to their owners. Awaited to the
// end for each event; never fails; unknown methods are dropped silently.
#include "sorn/src/cdp/event_handles.hpp"
#include "sorn/src/cdp/messages.hpp"

#include <boost/asio/awaitable.hpp>

namespace sorn_lib::cdp {

boost::asio::awaitable<void> dispatch_cdp_event(CdpEvent event, const EventHandles& handles);

}  // namespace sorn_lib::cdp
