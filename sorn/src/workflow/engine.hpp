#pragma once
// The workflow engine: runs FlowSteps in order against the browser, each on
// one page or iframe target chosen by a regular expression over target URLs,
// reports every step as "workflow:progress" and returns a WorkflowResult.
// It stops at the first failed step, or before a step once an abort was
// requested after the run began. Nothing here ever fails: every failure ends
// up in the result.
#include "sorn/src/analyzer/strategy/shared_handles.hpp"
#include "sorn/src/workflow/workflow_records.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <vector>

namespace sorn_lib::cdp_target {
class TargetManager;
}

namespace sorn_lib::workflow {

// What every run works with, shared with AppState. The browser slot is
// read-locked only while a step's close or click runs.
struct ManagerHandles {
  analyzer::strategy::CdpSlot cdp;
  std::shared_ptr<cdp_target::TargetManager> targets;
};

boost::asio::awaitable<WorkflowResult> run_workflow(std::vector<FlowStep> steps, ManagerHandles handles,
                                                    analyzer::strategy::AppHandle app);

boost::asio::awaitable<FlowStepResult> execute_flow_step(FlowStep step, std::uint64_t index,
                                                         ManagerHandles handles);

// Stops every run active now before its next step. Runs that start later
// are not affected, and they cancel no abort an earlier run has yet to see.
void request_workflow_abort();

}  // namespace sorn_lib::workflow
