/*
 * Registers the workflow commands and builds the automation status reply. validate_workflow_json
 * runs inline and only checks the text. execute_workflow reads its config argument, runs the flows
 * against the state's CDP and target manager handles, and replies with the run's result JSON.
 * abort_workflow only raises the abort request, and get_automation_status turns a scheduler
 * snapshot into a flat status object.
 */
#include "sorn/src/presentation/commands/workflow_commands.hpp"

#include "sorn/src/workflow/engine.hpp"
#include "sorn/src/workflow/workflow_reader.hpp"

#include "common/log/log.hpp"
#include "common/time/rfc3339.hpp"

#include <boost/json.hpp>

namespace sorn_lib::presentation::commands {

namespace {

constexpr std::string_view kTarget = "sorn_lib::presentation::commands";

using sorn::shell::Args;
using sorn::shell::Reply;
using Task = boost::asio::awaitable<Reply>;

boost::asio::awaitable<Reply> execute_workflow(std::shared_ptr<app::AppState> state,
                                               std::shared_ptr<sorn::shell::EventSink> events,
                                               workflow::WorkflowConfig config) {
  SORN_LOG_INFO(kTarget, "[Command] execute_workflow: {} steps", config.flows.size());
  workflow::ManagerHandles handles{state->cdp_manager, state->target_manager};
  // Only the flows leave the config; they, the handles and the event sink are all moved into the
  // run.
  const workflow::WorkflowResult result =
      co_await workflow::run_workflow(std::move(config.flows), std::move(handles), std::move(events));
  co_return result.to_json();
}

}  // namespace

boost::asio::awaitable<boost::json::value> get_automation_status(std::shared_ptr<app::AppState> state) {
  const automation::SchedulerSnapshot snapshot = co_await state->automation->snapshot();
  // Stays null when there is no schedule or when next_after yields no time after now.
  boost::json::value next_execution = nullptr;
  if (snapshot.schedule) {
    if (const auto next = snapshot.schedule->next_after(state->automation->now()))
      next_execution = boost::json::string(sorn::time::utc_datetime_text(*next));
  }
  boost::json::object status;
  // Keys are set in ascending order, and the object keeps insertion order when it is written.
  status["concurrency_policy"] = automation::format_concurrency_policy(snapshot.policy);
  status["enabled"] = snapshot.enabled;
  status["has_schedule"] = snapshot.schedule.has_value();
  status["has_workflow"] = snapshot.has_workflow;
  status["is_running"] = snapshot.is_running;
  status["next_execution"] = std::move(next_execution);
  co_return status;
}

Reply validate_workflow_json(std::string_view json_text) {
  auto config = workflow::check_workflow_json(json_text);
  // The checker's error is returned unchanged; a valid text replies with the parsed config as
  // JSON.
  if (!config) return std::move(config).take_error();
  return config->to_json();
}

void register_workflow_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state,
                                std::shared_ptr<sorn::shell::EventSink> events) {
  router.add_inline("validate_workflow_json", [](const Args& args) -> Reply {
    auto text = args.text("jsonStr");
    if (!text.ok()) return std::move(text).take_error();
    return validate_workflow_json(*text);
  });
  router.add_task("execute_workflow", [state, events](Args args) -> Task {
    auto value = args.any("config");
    if (!value.ok()) co_return std::move(value).take_error();
    auto config = workflow::workflow_config_from_value(*value);
    // A config that is present but cannot be read as a workflow is reported as an invalid config
    // argument carrying the reader's error, not as the missing-argument error above.
    if (!config.ok()) co_return args.invalid("config", config.error());
    co_return co_await execute_workflow(state, events, std::move(*config));
  });
  router.add_task("abort_workflow", [](Args) -> Task {
    SORN_LOG_INFO(kTarget, "[Command] abort_workflow");
    // Called with no state or run id, and the task replies null right after the call.
    workflow::request_workflow_abort();
    co_return boost::json::value(nullptr);
  });
  router.add_task("get_automation_status",
                  [state](Args) -> Task { co_return co_await get_automation_status(state); });
}

}  // namespace sorn_lib::presentation::commands
