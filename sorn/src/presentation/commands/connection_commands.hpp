#pragma once
// The commands about the browser connection as a whole: launch_chrome,
// get_connection_status and close_chrome, and the two captured-results
// commands get_ws_results and clear_ws_results.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"
#include "common/shell/event_sink.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <memory>

namespace sorn_lib::presentation::commands {

// {"connected": bool, "cdp_port": port or null}; never fails.
boost::asio::awaitable<boost::json::value> get_connection_status(std::shared_ptr<app::AppState> state);

// Stops the event loop, sends Browser.close, takes the manager out and
// disconnects it, empties the page socket registry, the target registry and
// every connection field, and ends Chrome's process group. Answers null;
// never fails. Ends in bounded time even while other tasks hold the browser
// slot: when the slot is not had within `slot_wait`, Chrome is ended and the
// connection aborted first, so waiting requests fail and let go.
boost::asio::awaitable<boost::json::value> close_chrome(std::shared_ptr<app::AppState> state,
                                                        std::chrono::milliseconds slot_wait = std::chrono::seconds(2));

// The stored results, oldest first, as records; null after clearing.
boost::asio::awaitable<boost::json::value> get_ws_results(std::shared_ptr<app::AppState> state);
boost::asio::awaitable<boost::json::value> clear_ws_results(std::shared_ptr<app::AppState> state);

void register_connection_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state,
                                  std::shared_ptr<sorn::shell::EventSink> app);

}  // namespace sorn_lib::presentation::commands
