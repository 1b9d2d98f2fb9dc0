#include "sorn/src/automation/engine_runner.hpp"

namespace sorn_lib::automation {

namespace {

boost::asio::awaitable<void> abort_runs() {
  workflow::request_workflow_abort();
  co_return;
}

}  // namespace

WorkflowRunner engine_runner(workflow::ManagerHandles handles, analyzer::strategy::AppHandle app) {
  WorkflowRunner runner;
  // Plain lambdas handing their captures to the coroutine by value: the
  // coroutine never refers back into the lambda.
  runner.run = [handles, app](std::vector<workflow::FlowStep> steps) {
    return workflow::run_workflow(std::move(steps), handles, app);
  };
  runner.abort = [] { return abort_runs(); };
  return runner;
}

}  // namespace sorn_lib::automation
