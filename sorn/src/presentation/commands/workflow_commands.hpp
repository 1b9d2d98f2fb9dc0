#pragma once
// Workflow and automation commands: execute_workflow (answers once the run
// ended, with its WorkflowResult), abort_workflow, get_automation_status
// (tasks) and validate_workflow_json (inline).
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"
#include "common/shell/event_sink.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <string_view>

namespace sorn_lib::presentation::commands {

// {concurrency_policy, enabled, has_schedule, has_workflow, is_running,
// next_execution ("%Y-%m-%d %H:%M:%S" UTC, or null)}, keys in byte order.
boost::asio::awaitable<boost::json::value> get_automation_status(std::shared_ptr<app::AppState> state);

// The normalised workflow, or "Invalid JSON: {}".
sorn::shell::Reply validate_workflow_json(std::string_view json_text);

void register_workflow_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state,
                                std::shared_ptr<sorn::shell::EventSink> events);

}  // namespace sorn_lib::presentation::commands
