#pragma once
// Received page frames handled on the reading side of the DevTools socket:
// the strategy's signals leave on the thread that read the frame, with no
// hop through the event queue and the event loop. The work is the event
// loop's own (handle_websocket_event), so logs, results and events are the
// same. The tap stands back, leaving the frame to the queue, while the stop
// signal is set or the strategy manager is not free at once (a strategy
// change holds it while it waits for things the reader may have to read).
#include "common/async/watch.hpp"
#include "sorn/src/cdp/connection.hpp"
#include "sorn/src/cdp/event_handles.hpp"

namespace sorn_lib::cdp {

EventTap received_frame_tap(EventHandles handles, sorn::async::WatchReceiver<bool> stop);

}  // namespace sorn_lib::cdp
