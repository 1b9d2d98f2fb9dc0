#pragma once
// The event loop of one launch: takes the browser's events one at a time,
// in arrival order, and awaits dispatch_cdp_event for each to its end. It
// ends when the stop signal turns true (a pending stop wins over queued
// events) or when the event queue is closed and drained. A stop signal whose
// sender is gone (a later launch replaced it) is no longer watched: the loop
// then serves its queue until that closes. A dispatch that throws ends the
// loop too, logged at error; its queue is closed on the way out, which ends
// the connection. The result tells which ended it: a queue that closed
// without a stop means the browser's connection ended by itself; `failed`
// that the loop did.
//
// While it runs, received page frames are handled by the connection's
// reading side itself (received_frame_tap) whenever no queued event is
// unfinished; each received event is reported back as dispatched.
#include "common/async/watch.hpp"
#include "common/shell/event_sink.hpp"
#include "sorn/src/cdp/connection.hpp"
#include "sorn/src/cdp/event_handles.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace sorn_lib::cdp {

enum class EventLoopEnd { stopped, queue_closed, failed };

boost::asio::awaitable<EventLoopEnd> run_event_loop(std::shared_ptr<sorn::shell::EventSink> app, CdpEventReceiver events,
                                            sorn::async::WatchReceiver<bool> stop, SharedCdpManagerSlot cdp_manager,
                                            std::shared_ptr<analyzer::websocket::WsHandler> ws_handler,
                                            SharedStrategyManager strategy_manager,
                                            std::shared_ptr<cdp_target::TargetManager> target_manager);

}  // namespace sorn_lib::cdp
