#pragma once
// The one cron scheduler of the program; it guards its own insides. Starts
// idle: automation off, nothing scheduled, no workflow, no run.
//
// Each configuration cell sits behind its own lock and every operation takes
// one lock at a time. A started loop keeps its own copy of the schedule and
// the steps; only the policy is read afresh at each due time. Runs are
// counted, so the scheduler stays busy until its last scheduled run ends.
#include "sorn/src/automation/concurrency_policy.hpp"
#include "sorn/src/automation/cron_schedule.hpp"
#include "sorn/src/automation/scheduler_clock.hpp"
#include "sorn/src/workflow/workflow_records.hpp"

#include "common/async/rw_lock.hpp"
#include "common/async/watch.hpp"
#include "common/core/result.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::automation {

// How a scheduled run is carried out and how an active one is asked to stop:
// the workflow engine in the program, a fake in tests.
struct WorkflowRunner {
  std::function<boost::asio::awaitable<workflow::WorkflowResult>(std::vector<workflow::FlowStep>)> run;
  std::function<boost::asio::awaitable<void>()> abort;
};

// The cells as get_automation_status reports them, each read under its own
// lock (a concurrent update can mix old and new values).
struct SchedulerSnapshot {
  bool enabled = false;
  std::optional<CronSchedule> schedule;
  bool has_workflow = false;
  ConcurrencyPolicy policy = ConcurrencyPolicy::skip_new;
  bool is_running = false;
};

class AutomationScheduler {
 public:
  AutomationScheduler(sorn::async::Executor executor, std::shared_ptr<SchedulerClock> clock);

  // Parses everything first and changes no cell on an error:
  // "Invalid cron expression: {}", then "Invalid workflow JSON: {}". An
  // empty cron means no schedule; an empty workflow or "{}" means none; an
  // unknown policy becomes skip_new. Starts and stops nothing.
  boost::asio::awaitable<sorn::Result<void>> update_automation_config(bool enabled, std::string cron,
                                                                      std::string workflow, std::string policy);

  // Stops a running loop, then starts a new one when enabled with both a
  // schedule and a workflow. Returns without waiting for the loop.
  boost::asio::awaitable<void> start_scheduler(WorkflowRunner runner);

  // Signals the running loop to end; does not wait and leaves runs alone.
  boost::asio::awaitable<void> stop_scheduler();

  boost::asio::awaitable<SchedulerSnapshot> snapshot();
  sorn::time::SystemTime now() { return clock_->now(); }

 private:
  template <class T>
  using Cell = std::shared_ptr<sorn::async::RwLock<T>>;

  sorn::async::Executor executor_;
  std::shared_ptr<SchedulerClock> clock_;
  Cell<bool> enabled_;
  Cell<std::optional<CronSchedule>> schedule_;
  Cell<std::optional<workflow::WorkflowConfig>> workflow_;
  Cell<ConcurrencyPolicy> policy_;
  Cell<std::size_t> active_runs_;  // the running flag: scheduled runs still active
  Cell<std::optional<sorn::async::WatchSender<bool>>> stop_sender_;
};

}  // namespace sorn_lib::automation
