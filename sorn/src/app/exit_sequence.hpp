#pragma once
// The exit sequence, run when the window is closed (or the driver's input
// ends): tell the event loop to stop, queue "Browser.close", wait 100 ms,
// take the CdpManager out and disconnect it, end Chrome's process group if it
// still runs. Each step logs the whole milliseconds since the start. Nothing
// in it fails; it is safe to run twice.
#include "sorn/src/app/app_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace sorn::async {
class Runtime;
}

namespace sorn_lib::app {

boost::asio::awaitable<void> app_exit_task(std::shared_ptr<AppState> state);

// Runs the task on the runtime, blocking the calling (main) thread.
void on_close_requested(sorn::async::Runtime& runtime, std::shared_ptr<AppState> state);

}  // namespace sorn_lib::app
