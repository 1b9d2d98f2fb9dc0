#pragma once
// The setup sequence, run once at start before any command is served: open
// the option store in the data folder and keep it in AppState (a failure is
// logged and the program runs on without storage), then give the application
// handle to the StrategyManager and its active strategy. Never fails.
#include "sorn/src/app/app_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>

namespace sorn::async {
class Runtime;
}

namespace sorn_lib::app {

boost::asio::awaitable<void> app_setup_task(std::filesystem::path data_folder, std::shared_ptr<AppState> state,
                                            analyzer::strategy::AppHandle app);

// Resolves the data folder and runs the task on the runtime, blocking the
// calling (main) thread until it has finished.
void setup_app(sorn::async::Runtime& runtime, std::shared_ptr<AppState> state, analyzer::strategy::AppHandle app);

}  // namespace sorn_lib::app
