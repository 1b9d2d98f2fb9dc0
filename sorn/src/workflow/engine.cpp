#include "sorn/src/workflow/engine.hpp"

#include "sorn/src/cdp/element_click.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"

#include "common/async/sleep.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"
#include "common/shell/event_sink.hpp"

#include <boost/json.hpp>
#include <re2/re2.h>

#include <atomic>
#include <chrono>

namespace sorn_lib::workflow {

namespace asio = boost::asio;
namespace json = boost::json;

namespace {

constexpr std::string_view kTarget = "sorn_lib::workflow::engine";

// Bumped by every abort request. A run remembers the value at its start and
// stops once it moved, so an abort is neither lost to a run that starts
// meanwhile nor left behind for a later run.
std::atomic<std::uint64_t> abort_generation{0};

using Clock = std::chrono::steady_clock;

std::uint64_t millis_since(Clock::time_point start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void emit_progress(const analyzer::strategy::AppHandle& app, const WorkflowProgressEvent& event) {
  if (app) app->emit("workflow:progress", sorn::json::to_text_in_order(event.to_json()));
}

struct Candidate {
  std::string target_id;
  std::string url;
};

asio::awaitable<std::vector<Candidate>> find_candidates(const std::string& pattern,
                                                        const std::shared_ptr<cdp_target::TargetManager>& targets) {
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 expression(pattern, options);
  std::vector<Candidate> out;
  if (!expression.ok()) {
    SORN_LOG_WARN(kTarget, "[Workflow] Invalid regex pattern '{}': {}", pattern, expression.error());
    co_return out;
  }
  const std::vector<cdp_target::TargetEntry> entries = co_await targets->get_all_targets();
  for (const auto& entry : entries) {
    const auto& info = entry.info;
    if ((info.type == "page" || info.type == "iframe") && RE2::PartialMatch(info.url, expression))
      out.push_back(Candidate{info.target_id, info.url});
  }
  co_return out;
}

// The outcome of one close or click.
struct ActionOutcome {
  std::optional<std::string> error;
  std::optional<cdp::ClickPoint> point;
};

json::value close_params(const std::string& target_id) {
  json::object params;
  params["targetId"] = target_id;
  return params;
}

asio::awaitable<ActionOutcome> close_target(const ManagerHandles& handles, const std::string& target_id) {
  ActionOutcome out;
  auto slot = co_await handles.cdp->read();
  if (!slot->has_value()) {
    out.error = "CDP not connected";
    co_return out;
  }
  SORN_LOG_INFO(kTarget, "[Workflow] Closing target '{}'", target_id);
  cdp::CdpManager manager = **slot;  // copies share one connection; the guard stays held
  const auto reply = co_await manager.send_to_browser("Target.closeTarget", close_params(target_id));
  if (!reply.ok()) {
    out.error = "Target.closeTarget failed: " + reply.error().display();
    co_return out;
  }
  const auto& result = reply.value().result;
  const json::value* success = result && result->is_object() ? result->get_object().if_contains("success") : nullptr;
  if (success == nullptr || !success->is_bool() || !success->get_bool()) {
    out.error = "Target.closeTarget returned false";
    co_return out;
  }
  SORN_LOG_INFO(kTarget, "[Workflow] Target closed successfully");
  co_return out;
}

std::string request_failed(std::string_view method, const std::optional<cdp::CdpClientError>& error) {
  return std::string(method) + " failed: " + (error ? error->display() : std::string());
}

// The engine's words for each way locating the element can fail.
std::string locate_failure(const cdp::ElementLocation& location, const std::string& selector) {
  using cdp::LocateStatus;
  switch (location.status) {
    case LocateStatus::Located: break;
    case LocateStatus::DocumentRequestFailed: return request_failed("DOM.getDocument", location.error);
    case LocateStatus::DocumentWithoutResult:
    case LocateStatus::RootNodeIdMissing: return "Failed to get root nodeId";
    case LocateStatus::QueryRequestFailed: return request_failed("DOM.querySelector", location.error);
    case LocateStatus::QueryWithoutResult:
    case LocateStatus::NodeIdMissing:
    case LocateStatus::NoMatch: return "Element not found: " + selector;
    case LocateStatus::BoxModelRequestFailed: return request_failed("DOM.getBoxModel", location.error);
    case LocateStatus::BoxModelWithoutResult:
    case LocateStatus::ContentQuadMissing:
    case LocateStatus::ContentQuadTooShort: return "Failed to get element coordinates";
  }
  return {};
}

asio::awaitable<ActionOutcome> click_element(const ManagerHandles& handles, const std::string& target_id,
                                             const std::string& selector) {
  ActionOutcome out;
  auto slot = co_await handles.cdp->read();
  if (!slot->has_value()) {
    out.error = "CDP not connected";
    co_return out;
  }
  const cdp::CdpManager& manager = **slot;
  const cdp::ClickTurn turn = co_await cdp::take_click_turn(target_id);
  const cdp::ElementLocation location = co_await cdp::locate_element(manager, target_id, selector);
  if (location.status != cdp::LocateStatus::Located) {
    out.error = locate_failure(location, selector);
    co_return out;
  }
  const cdp::ClickPoint point = *location.point;
  SORN_LOG_INFO(kTarget, "[Workflow] Clicking at ({}, {}) for selector '{}'", point.x, point.y, selector);
  // What became of the mouse events does not change the step's outcome.
  (void)co_await cdp::dispatch_left_click(manager, target_id, point, cdp::AfterFailedPress::Release);
  out.point = point;
  co_return out;
}

}  // namespace

void request_workflow_abort() { abort_generation.fetch_add(1); }

asio::awaitable<FlowStepResult> execute_flow_step(FlowStep step, std::uint64_t index, ManagerHandles handles) {
  const Clock::time_point start = Clock::now();
  FlowStepResult result;
  result.step_index = index;
  if (step.before > 0) {
    SORN_LOG_INFO(kTarget, "[Workflow] Step {}: waiting {}ms (before)", index, step.before);
    co_await sorn::async::sleep_until(sorn::async::saturating_deadline_ms(step.before));
  }

  const std::vector<Candidate> candidates = co_await find_candidates(step.target, handles.targets);
  if (candidates.empty()) {
    result.error = "No target matching pattern '" + step.target + "'";
  } else if (step.target_index >= candidates.size()) {
    result.error = "target_index " + std::to_string(step.target_index) + " out of range (found " +
                   std::to_string(candidates.size()) + " targets)";
  } else {
    const Candidate& chosen = candidates[step.target_index];
    SORN_LOG_INFO(kTarget, "[Workflow] Step {}: action='{}', target='{}', selector='{}'", index, step.action,
                  sorn::log::redact_session_ids(chosen.url), step.selector);
    ActionOutcome outcome;
    if (step.is_close())
      outcome = co_await close_target(handles, chosen.target_id);
    else if (step.selector.empty())
      outcome.error = "selector is required for click action";
    else
      outcome = co_await click_element(handles, chosen.target_id, step.selector);
    result.matched_target_id = chosen.target_id;
    result.matched_target_url = chosen.url;
    result.success = !outcome.error;
    result.error = std::move(outcome.error);
    if (outcome.point) {
      result.x = outcome.point->x;
      result.y = outcome.point->y;
    }
    if (result.success && step.after > 0) {
      SORN_LOG_INFO(kTarget, "[Workflow] Step {}: waiting {}ms (after)", index, step.after);
      co_await sorn::async::sleep_until(sorn::async::saturating_deadline_ms(step.after));
    }
  }
  result.execution_time_ms = millis_since(start);
  co_return result;
}

asio::awaitable<WorkflowResult> run_workflow(std::vector<FlowStep> steps, ManagerHandles handles,
                                             analyzer::strategy::AppHandle app) {
  const Clock::time_point start = Clock::now();
  const std::uint64_t generation = abort_generation.load();
  WorkflowResult result;
  result.total_steps = steps.size();
  SORN_LOG_INFO(kTarget, "[Workflow] Starting workflow with {} steps", result.total_steps);

  for (std::uint64_t i = 0; i < steps.size(); ++i) {
    if (abort_generation.load() != generation) {
      SORN_LOG_INFO(kTarget, "[Workflow] Aborted by user at step {}", i);
      result.abort_reason = kAbortedByUser;
      break;
    }
    WorkflowProgressEvent running;
    running.current_step = i;
    running.total_steps = result.total_steps;
    running.status = "running";
    emit_progress(app, running);

    FlowStepResult step_result = co_await execute_flow_step(std::move(steps[i]), i, handles);
    result.step_results.push_back(step_result);
    const bool succeeded = step_result.success;
    WorkflowProgressEvent finished;
    finished.current_step = i;
    finished.total_steps = result.total_steps;
    finished.step_result = std::move(step_result);
    finished.status = succeeded ? "step_completed" : "step_failed";
    emit_progress(app, finished);
    if (!succeeded) {
      SORN_LOG_INFO(kTarget, "[Workflow] Step {} failed, stopping workflow", i);
      break;
    }
    ++result.completed_steps;
  }

  result.success = result.completed_steps == result.total_steps && !result.abort_reason;
  WorkflowProgressEvent final_event;
  final_event.current_step = result.completed_steps;
  final_event.total_steps = result.total_steps;
  final_event.status = result.success ? "completed" : "failed";
  emit_progress(app, final_event);
  SORN_LOG_INFO(kTarget, "[Workflow] Workflow finished: success={}, completed={}/{}", result.success,
                result.completed_steps, result.total_steps);
  result.total_execution_time_ms = millis_since(start);
  co_return result;
}

}  // namespace sorn_lib::workflow
