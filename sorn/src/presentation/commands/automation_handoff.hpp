#pragma once
// How the strategy commands of evo and prog hand their automation options
// to the scheduler.
#include "sorn/src/analyzer/strategy/shared_handles.hpp"
#include "sorn/src/app/app_state.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>

#include <memory>

namespace sorn_lib::presentation::commands {

// Reads automation_enabled (bool), automation_cron, automation_workflow and
// automation_concurrency (texts); an absent or mistyped key gives false, "",
// "" and "skip". A configuration the scheduler refuses is only logged.
// Returns the enabled value read.
boost::asio::awaitable<bool> update_automation_from_options(std::shared_ptr<app::AppState> state,
                                                            const boost::json::object& options);

// start_scheduler with the engine working on AppState's browser slot and
// target registry, emitting through `app`.
boost::asio::awaitable<void> start_automation(std::shared_ptr<app::AppState> state,
                                              analyzer::strategy::AppHandle app);

}  // namespace sorn_lib::presentation::commands
