#pragma once
// The one cron scheduler of the program; it guards its own insides. Starts
// idle: automation off, nothing scheduled, no workflow, no run.
namespace sorn_lib::automation {

class AutomationScheduler {};

}  // namespace sorn_lib::automation
