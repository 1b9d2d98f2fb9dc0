#pragma once
// The workflow's JSON records: the workflow itself (WorkflowConfig, FlowStep)
// and what a run reports (WorkflowResult, FlowStepResult, the payload of
// "workflow:progress"). Each is written as an object with every key of the
// record in declared order, absent values as null: write with
// sorn::json::to_text_in_order, never through a key-sorting writer.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::workflow {

struct FlowStep {
  std::string action = "click";  // exactly "close" closes; anything else clicks
  std::string target;            // unanchored regular expression over target URLs
  std::uint64_t target_index = 0;
  std::string selector;
  std::uint64_t before = 0;  // ms
  std::uint64_t after = 0;   // ms, only after a step that succeeded

  bool is_close() const { return action == "close"; }
  boost::json::value to_json() const;
  bool operator==(const FlowStep&) const = default;
};

struct WorkflowConfig {
  std::vector<FlowStep> flows;

  boost::json::value to_json() const;
  bool operator==(const WorkflowConfig&) const = default;
};

struct FlowStepResult {
  std::uint64_t step_index = 0;
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::string> matched_target_id;
  std::optional<std::string> matched_target_url;
  std::optional<double> x;  // set only by a click that succeeded
  std::optional<double> y;
  std::uint64_t execution_time_ms = 0;

  boost::json::value to_json() const;
};

inline constexpr const char* kAbortedByUser = "Aborted by user";

struct WorkflowResult {
  bool success = false;
  std::uint64_t completed_steps = 0;
  std::uint64_t total_steps = 0;
  std::vector<FlowStepResult> step_results;
  std::uint64_t total_execution_time_ms = 0;
  std::optional<std::string> abort_reason;

  boost::json::value to_json() const;
};

// status: "running", "step_completed", "step_failed", "completed", "failed".
struct WorkflowProgressEvent {
  std::uint64_t current_step = 0;
  std::uint64_t total_steps = 0;
  std::optional<FlowStepResult> step_result;
  std::string status;

  boost::json::value to_json() const;
};

}  // namespace sorn_lib::workflow
