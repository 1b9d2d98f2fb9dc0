#pragma once
// The scheduler's runs carried out by the workflow engine, with the handles
// and the application handle of the command that started the scheduler.
#include "sorn/src/automation/scheduler.hpp"
#include "sorn/src/workflow/engine.hpp"

namespace sorn_lib::automation {

WorkflowRunner engine_runner(workflow::ManagerHandles handles, analyzer::strategy::AppHandle app);

}  // namespace sorn_lib::automation
