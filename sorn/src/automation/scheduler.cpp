/*
 * Stores the automation configuration in separately locked cells and drives one cron loop that
 * starts workflow runs at each due time. update_automation_config validates all input before
 * writing any cell. start_scheduler stops any earlier loop, copies the schedule and the workflow's
 * flows into a LoopState, and spawns scheduler_loop detached, keeping only the watch sender in
 * stop_sender_. The loop shares the policy and active_runs cells with the scheduler: it raises the
 * counter before spawning each run, and run_scheduled_workflow lowers it once the runner returns.
 * stop_scheduler ends a loop by sending true on that watch.
 */
#include "sorn/src/automation/scheduler.hpp"

#include "sorn/src/storage/option_storage.hpp"
#include "sorn/src/workflow/workflow_reader.hpp"

#include "common/log/log.hpp"
#include "common/time/rfc3339.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>

namespace sorn_lib::automation {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kTarget = "sorn_lib::automation";

// Gives the other tasks on the executor a turn before each lock below. A
// free lock is taken without one, and the order in which the loop, its runs
// and the commands interleave (and log) rests on these turns.
asio::awaitable<void> yield_turn() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

// Cells are shared pointers, so a LoopState and each spawned run hold their own references to the
// policy and counter cells, apart from the scheduler object.
template <class T>
std::shared_ptr<sorn::async::RwLock<T>> make_cell(const sorn::async::Executor& executor, T value) {
  return std::make_shared<sorn::async::RwLock<T>>(executor, std::move(value));
}

// Returns a copy, and the read guard is released when this coroutine returns, so no caller holds
// the lock across its own awaits; reading schedule_ copies the whole optional CronSchedule.
template <class T>
asio::awaitable<T> read_cell(const std::shared_ptr<sorn::async::RwLock<T>>& cell) {
  co_await yield_turn();
  auto guard = co_await cell->read();
  co_return *guard;
}

// What a started loop owns; the policy and the run count are shared cells.
struct LoopState {
  CronSchedule schedule;
  std::vector<workflow::FlowStep> steps;
  sorn::async::WatchReceiver<bool> stop;
  std::shared_ptr<sorn::async::RwLock<ConcurrencyPolicy>> policy;
  std::shared_ptr<sorn::async::RwLock<std::size_t>> active_runs;
  std::shared_ptr<SchedulerClock> clock;
  WorkflowRunner runner;
};

// True while the count is above zero: with two concurrent runs the count is 2, and after the first
// ends it is 1, so the scheduler still counts as running.
asio::awaitable<bool> is_running(const std::shared_ptr<sorn::async::RwLock<std::size_t>>& active_runs) {
  co_await yield_turn();
  auto guard = co_await active_runs->read();
  co_return *guard > 0;
}

// Polls until the last active scheduled run has ended. No limit and no look
// at the stop signal: the waiting run always starts.
asio::awaitable<void> wait_until_idle(LoopState& loop, std::chrono::nanoseconds every) {
  for (;;) {
    const bool running = co_await is_running(loop.active_runs);
    if (!running) co_return;
    co_await loop.clock->sleep_for(every);
  }
}

asio::awaitable<void> run_scheduled_workflow(std::vector<workflow::FlowStep> steps, WorkflowRunner runner,
                                             std::shared_ptr<sorn::async::RwLock<std::size_t>> active_runs) {
  const workflow::WorkflowResult result = co_await runner.run(std::move(steps));
  {
    co_await yield_turn();
    // Pairs with the increment the loop makes just before spawning, lowering the count by one
    // after this run's runner completes.
    auto guard = co_await active_runs->write();
    --*guard;
  }
  SORN_LOG_INFO(kTarget, "[Automation] Workflow completed: success={}, completed={}/{}", result.success,
                result.completed_steps, result.total_steps);
}

// ended: the stop came only after the timer fired, or the signal's sender
// went away without stopping (replaced by a concurrent start).
enum class Wake { due, stopped, ended };

// Waits for the due time, raced against the stop signal.
asio::awaitable<Wake> wait_for_due(LoopState& loop, std::chrono::nanoseconds wait) {
  using namespace asio::experimental::awaitable_operators;
  // The || operator yields a variant whose index tells which side finished first, and cancels the
  // other side; index 0 is the sleep, index 1 is the stop watch's change.
  auto outcome = co_await (loop.clock->sleep_for(wait) || loop.stop.changed());
  if (outcome.index() == 1) {
    // changed() returning false means the sender is gone without a stop, as when a concurrent
    // start replaced it in stop_sender_.
    if (!std::get<1>(outcome)) co_return Wake::ended;
    co_return loop.stop.get() ? Wake::stopped : Wake::due;
  }
  co_return loop.stop.get() ? Wake::ended : Wake::due;
}

// How far the wall clock may stand behind the time just due and the search
// still start from that time. The wait runs on the steady clock: a wall
// clock set back a little meanwhile reads earlier than the time just due,
// which must not come round again. A larger step back (a clock corrected by
// hours) searches from now, or the loop would stay quiet for the whole step.
constexpr auto kSetBackKept = 5min;

// Example: after a 30-second set-back, now is 12:00:00 and last_due is 12:00:30, so the search
// starts at 12:00:30 and next_after, being strictly after, skips it. With last_due at 18:00:00 the
// gap of six hours exceeds five minutes, so the search starts at now; a last_due not after now
// also gives now.
sorn::time::SystemTime search_start(sorn::time::SystemTime now, std::optional<sorn::time::SystemTime> last_due) {
  if (last_due && *last_due > now && *last_due - now <= kSetBackKept) return *last_due;
  return now;
}

asio::awaitable<void> scheduler_loop(LoopState loop) {
  const auto executor = co_await asio::this_coro::executor;
  std::optional<sorn::time::SystemTime> last_due;
  for (;;) {
    const sorn::time::SystemTime now = loop.clock->now();
    const auto due = loop.schedule.next_after(search_start(now, last_due));
    if (!due) {
      SORN_LOG_WARN(kTarget, "[Automation] No more scheduled times");
      break;
    }
    std::chrono::nanoseconds wait = *due - now;
    if (wait < 0ns) wait = 1s;
    SORN_LOG_INFO(kTarget, "[Automation] Next execution at {} (in {})", sorn::time::utc_datetime_text(*due),
                  duration_text(wait));

    const Wake wake = co_await wait_for_due(loop, wait);
    if (wake == Wake::stopped) {
      SORN_LOG_INFO(kTarget, "[Automation] Scheduler stopped by signal");
      break;
    }
    if (wake == Wake::ended) break;
    // Recorded only once the time was actually reached, for search_start on the next turn.
    last_due = *due;

    // Read afresh at each due time, so a policy written after the start applies from the next due
    // time on.
    const ConcurrencyPolicy policy = co_await read_cell(loop.policy);
    const bool running = co_await is_running(loop.active_runs);
    if (running) {
      // This due time passes without a run and is not retried, since last_due already holds it.
      if (policy == ConcurrencyPolicy::skip_new) {
        SORN_LOG_INFO(kTarget, "[Automation] Skipping this execution (previous still running)");
        continue;
      }
      if (policy == ConcurrencyPolicy::cancel_prev) {
        SORN_LOG_INFO(kTarget, "[Automation] Canceling previous execution");
        // Asks the runner to abort, then polls the shared counter every 50 ms until every active
        // scheduled run has ended before the new one is counted.
        co_await loop.runner.abort();
        co_await wait_until_idle(loop, 50ms);
        SORN_LOG_INFO(kTarget, "[Automation] Previous execution canceled, starting new");
      } else if (policy == ConcurrencyPolicy::queue) {
        SORN_LOG_INFO(kTarget, "[Automation] Waiting for previous execution to complete");
        // Due times that fall during this wait are not run: once this run is spawned, the next
        // search starts from the current time because last_due is behind it.
        co_await wait_until_idle(loop, 100ms);
      } else {
        SORN_LOG_INFO(kTarget, "[Automation] Starting concurrent execution");
      }
    }
    {
      // Counted before the spawn, so is_running and snapshot report the run as active from here,
      // before its first step begins.
      co_await yield_turn();
      auto guard = co_await loop.active_runs->write();
      ++*guard;
    }
    SORN_LOG_INFO(kTarget, "[Automation] Executing workflow");
    // Detached: the loop does not wait for the run and goes straight on to the next due time, and
    // the run gets its own copies of the steps and the runner.
    asio::co_spawn(executor, run_scheduled_workflow(loop.steps, loop.runner, loop.active_runs), asio::detached);
  }
  SORN_LOG_INFO(kTarget, "[Automation] Scheduler loop ended");
}

}  // namespace

AutomationScheduler::AutomationScheduler(sorn::async::Executor executor, std::shared_ptr<SchedulerClock> clock)
    : executor_(std::move(executor)),
      clock_(std::move(clock)),
      enabled_(make_cell(executor_, false)),
      schedule_(make_cell<std::optional<CronSchedule>>(executor_, std::nullopt)),
      workflow_(make_cell<std::optional<workflow::WorkflowConfig>>(executor_, std::nullopt)),
      policy_(make_cell(executor_, ConcurrencyPolicy::skip_new)),
      active_runs_(make_cell<std::size_t>(executor_, 0)),
      stop_sender_(make_cell<std::optional<sorn::async::WatchSender<bool>>>(executor_, std::nullopt)) {}

asio::awaitable<sorn::Result<void>> AutomationScheduler::update_automation_config(bool enabled, std::string cron,
                                                                                  std::string workflow_text,
                                                                                  std::string policy_text) {
  std::optional<CronSchedule> schedule;
  if (!cron.empty()) {
    auto parsed = CronSchedule::parse(cron);
    if (!parsed) co_return sorn::fail("Invalid cron expression: " + parsed.error());
    schedule = std::move(*parsed);
  }
  std::optional<workflow::WorkflowConfig> workflow;
  if (!workflow_text.empty() && workflow_text != "{}") {
    auto parsed = workflow::parse_workflow_config(workflow_text);
    if (!parsed) co_return sorn::fail("Invalid workflow JSON: " + parsed.error());
    workflow = std::move(*parsed);
  }
  const ConcurrencyPolicy policy = parse_concurrency_policy(policy_text).value_or(ConcurrencyPolicy::skip_new);

  {
    // Each cell is written under its own lock in turn, so a snapshot taken between these writes
    // can pair the new enabled flag with the old schedule.
    co_await yield_turn();
    auto guard = co_await enabled_->write();
    *guard = enabled;
  }
  {
    co_await yield_turn();
    auto guard = co_await schedule_->write();
    *guard = std::move(schedule);
  }
  {
    co_await yield_turn();
    auto guard = co_await workflow_->write();
    *guard = std::move(workflow);
  }
  {
    co_await yield_turn();
    auto guard = co_await policy_->write();
    *guard = policy;
  }
  SORN_LOG_INFO(kTarget, "[Automation] Config updated: enabled={}, cron={}, policy={}, workflow={}", enabled, cron,
                format_concurrency_policy(policy), storage::shorten_for_log(workflow_text));
  co_return sorn::Result<void>{};
}

asio::awaitable<void> AutomationScheduler::start_scheduler(WorkflowRunner runner) {
  // Stopping first takes the earlier loop's sender out of stop_sender_ and signals it before a new
  // loop can start.
  co_await stop_scheduler();
  const bool enabled = co_await read_cell(enabled_);
  if (!enabled) {
    SORN_LOG_INFO(kTarget, "[Automation] Scheduler not started (disabled)");
    co_return;
  }
  std::optional<CronSchedule> schedule = co_await read_cell(schedule_);
  std::optional<workflow::WorkflowConfig> workflow = co_await read_cell(workflow_);
  if (!schedule || !workflow) {
    SORN_LOG_INFO(kTarget, "[Automation] Scheduler not started (no schedule or workflow)");
    co_return;
  }
  auto [sender, receiver] = sorn::async::make_watch(executor_, false);
  {
    co_await yield_turn();
    // If two starts overlap, this write replaces the earlier sender; that loop then sees changed()
    // return false and ends as Wake::ended.
    auto guard = co_await stop_sender_->write();
    *guard = std::move(sender);
  }
  SORN_LOG_INFO(kTarget, "[Automation] Scheduler started");
  LoopState loop{std::move(*schedule), std::move(workflow->flows), std::move(receiver), policy_, active_runs_,
                 clock_, std::move(runner)};
  asio::co_spawn(executor_, scheduler_loop(std::move(loop)), asio::detached);
}

asio::awaitable<void> AutomationScheduler::stop_scheduler() {
  std::optional<sorn::async::WatchSender<bool>> sender;
  {
    co_await yield_turn();
    auto guard = co_await stop_sender_->write();
    // Taking the sender out under the lock means a second stop finds nothing and returns without
    // logging.
    sender = std::exchange(*guard, std::nullopt);
  }
  if (!sender) co_return;
  sender->send(true);
  SORN_LOG_INFO(kTarget, "[Automation] Scheduler stop signal sent");
}

asio::awaitable<SchedulerSnapshot> AutomationScheduler::snapshot() {
  SchedulerSnapshot out;
  out.enabled = co_await read_cell(enabled_);
  out.schedule = co_await read_cell(schedule_);
  {
    co_await yield_turn();
    auto guard = co_await workflow_->read();
    // Reads only whether a workflow is present, under the lock, instead of copying the whole
    // configuration as read_cell would.
    out.has_workflow = guard->has_value();
  }
  out.policy = co_await read_cell(policy_);
  out.is_running = co_await is_running(active_runs_);
  co_return out;
}

}  // namespace sorn_lib::automation
