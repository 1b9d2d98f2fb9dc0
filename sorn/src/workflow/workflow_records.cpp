/*
 * Writes the workflow records as boost::json objects whose keys are inserted in declared order.
 * Records that hold other records call their to_json for each one, and an empty optional is
 * written as JSON null rather than as a missing key.
 */
#include "sorn/src/workflow/workflow_records.hpp"

#include <boost/json.hpp>

namespace sorn_lib::workflow {

namespace json = boost::json;

namespace {

template <class T>
json::value or_null(const std::optional<T>& value) {
  // An empty optional becomes JSON null, so every key is present in the output.
  if (!value) return nullptr;
  return json::value(*value);
}

}  // namespace

json::value FlowStep::to_json() const {
  json::object out;
  out["action"] = action;
  out["target"] = target;
  // The std::uint64_t fields are stored as unsigned JSON numbers.
  out["target_index"] = target_index;
  out["selector"] = selector;
  out["before"] = before;
  out["after"] = after;
  return out;
}

json::value WorkflowConfig::to_json() const {
  json::array steps;
  for (const auto& step : flows) steps.push_back(step.to_json());
  json::object out;
  out["flows"] = std::move(steps);
  return out;
}

json::value FlowStepResult::to_json() const {
  json::object out;
  out["step_index"] = step_index;
  out["success"] = success;
  out["error"] = or_null(error);
  out["matched_target_id"] = or_null(matched_target_id);
  out["matched_target_url"] = or_null(matched_target_url);
  out["x"] = or_null(x);
  out["y"] = or_null(y);
  out["execution_time_ms"] = execution_time_ms;
  return out;
}

json::value WorkflowResult::to_json() const {
  json::array results;
  for (const auto& result : step_results) results.push_back(result.to_json());
  json::object out;
  out["success"] = success;
  out["completed_steps"] = completed_steps;
  out["total_steps"] = total_steps;
  out["step_results"] = std::move(results);
  out["total_execution_time_ms"] = total_execution_time_ms;
  out["abort_reason"] = or_null(abort_reason);
  return out;
}

json::value WorkflowProgressEvent::to_json() const {
  json::object out;
  out["current_step"] = current_step;
  out["total_steps"] = total_steps;
  // With no step result the key is still written, as null.
  out["step_result"] = step_result ? step_result->to_json() : json::value(nullptr);
  out["status"] = status;
  return out;
}

}  // namespace sorn_lib::workflow
