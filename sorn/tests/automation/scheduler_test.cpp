#include "automation/scheduler_harness.hpp"

#include "sorn/src/automation/concurrency_policy.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorn_lib::automation {
namespace {

using namespace std::chrono_literals;
using sorn_test::SchedulerHarness;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(ConcurrencyPolicy, ParsesAfterLowerCasing) {
  const struct {
    const char* text;
    std::optional<ConcurrencyPolicy> policy;
  } cases[] = {
      {"skip", ConcurrencyPolicy::skip_new},       {"SKIP", ConcurrencyPolicy::skip_new},
      {"Skip_New", ConcurrencyPolicy::skip_new},   {"CANCEL_prev", ConcurrencyPolicy::cancel_prev},
      {"queue", ConcurrencyPolicy::queue},         {"Concurrent", ConcurrencyPolicy::concurrent},
      {"", std::nullopt},                          {" queue", std::nullopt},
      {"cancel", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_concurrency_policy(c.text);
    if (c.policy) {
      ASSERT_TRUE(parsed.ok()) << c.text;
      EXPECT_EQ(*parsed, *c.policy) << c.text;
    } else {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.error(), std::string("Unknown concurrency policy: ") + c.text);
    }
  }
  EXPECT_EQ(format_concurrency_policy(ConcurrencyPolicy::cancel_prev), "cancel_prev");
}

TEST(SchedulerClock, DurationTextIsRustsDebugForm) {
  EXPECT_EQ(duration_text(150s), "150s");
  EXPECT_EQ(duration_text(149500ms), "149.5s");
  EXPECT_EQ(duration_text(std::chrono::nanoseconds(149'999'999'999)), "149.999999999s");
  EXPECT_EQ(duration_text(999'500us), "999.5ms");
  EXPECT_EQ(duration_text(1500ns), "1.5µs");
  EXPECT_EQ(duration_text(7ns), "7ns");
}

TEST(AutomationScheduler, ConfigurationIsAllOrNothing) {
  SchedulerHarness h("2026-03-10 10:02:30");
  auto fresh = h.run(h.scheduler.snapshot());
  EXPECT_FALSE(fresh.enabled || fresh.schedule || fresh.has_workflow || fresh.is_running);
  EXPECT_EQ(fresh.policy, ConcurrencyPolicy::skip_new);
  h.start();

  const std::string long_workflow = R"({"flows":[{"target":"https://example.com/가나다","selector":"#go"}]})";
  ASSERT_TRUE(h.run(h.scheduler.update_automation_config(true, "0 */5 * * * *", long_workflow, "CANCEL_PREV")).ok());
  auto updated = h.run(h.scheduler.snapshot());
  EXPECT_TRUE(updated.enabled && updated.schedule && updated.has_workflow);
  EXPECT_EQ(updated.policy, ConcurrencyPolicy::cancel_prev);

  const struct {
    const char* cron;
    const char* workflow;
    std::string error;
  } refused[] = {
      {"0 */5 * * *", "", "Invalid cron expression: expected 6 or 7 fields"},
      {"   ", "", "Invalid cron expression: expected 6 or 7 fields"},
      {"0 0 * * * *", R"({"flows":[{}]})", "Invalid workflow JSON: missing field `target` at line 1 column 12"},
      {"bad", "[", "Invalid cron expression: "},  // only the cron error when both are bad
  };
  for (const auto& c : refused) {
    const auto result = h.run(h.scheduler.update_automation_config(false, c.cron, c.workflow, "queue"));
    ASSERT_FALSE(result.ok()) << c.cron;
    EXPECT_THAT(result.error(), ::testing::StartsWith(c.error)) << c.cron;
  }
  auto kept = h.run(h.scheduler.snapshot());
  EXPECT_TRUE(kept.enabled);
  EXPECT_EQ(kept.schedule->source(), "0 */5 * * * *");
  EXPECT_EQ(kept.policy, ConcurrencyPolicy::cancel_prev);

  ASSERT_TRUE(h.run(h.scheduler.update_automation_config(true, "", "{}", "sometimes")).ok());
  h.start();
  // A step past the field's end is a schedule, not a fault.
  ASSERT_TRUE(h.run(h.scheduler.update_automation_config(true, "59/2147483647 * * * * *", "{}", "queue")).ok());
  h.start();
  EXPECT_THAT(h.lines(),
              ElementsAre("[Automation] Scheduler not started (disabled)",
                          "[Automation] Config updated: enabled=true, cron=0 */5 * * * *, policy=cancel_prev, "
                          "workflow={\"flows\":[{\"target\":\"https://example.com/가나다...",
                          "[Automation] Config updated: enabled=true, cron=, policy=skip_new, workflow={}",
                          "[Automation] Scheduler not started (no schedule or workflow)",
                          "[Automation] Config updated: enabled=true, cron=59/2147483647 * * * * *, policy=queue, "
                          "workflow={}",
                          "[Automation] Scheduler not started (no schedule or workflow)"));
}

TEST(AutomationScheduler, RunsAtDueTimesAndStopsDuringTheWait) {
  SchedulerHarness h("2026-03-10 10:02:30");
  h.configure("0 */5 * * * *", "skip");
  h.start();
  h.advance(150s);  // 10:05:00: the first run, an empty workflow
  h.advance(60s);
  h.stop();
  h.advance(600s);
  EXPECT_EQ(h.runs_started, 1);
  EXPECT_THAT(h.lines(), ElementsAre("[Automation] Config updated: enabled=true, cron=0 */5 * * * *, policy=skip_new, "
                                     "workflow={\"flows\":[]}",
                                     "[Automation] Scheduler started",
                                     "[Automation] Next execution at 2026-03-10 10:05:00 (in 150s)",
                                     "[Automation] Executing workflow",
                                     "run 1 started at 2026-03-10 10:05:00",
                                     "run 1 ended at 2026-03-10 10:05:00",
                                     "[Automation] Next execution at 2026-03-10 10:10:00 (in 300s)",
                                     "[Automation] Workflow completed: success=true, completed=0/0",
                                     "[Automation] Scheduler stop signal sent",
                                     "[Automation] Scheduler stopped by signal",
                                     "[Automation] Scheduler loop ended"));
  EXPECT_FALSE(h.run(h.scheduler.snapshot()).is_running);
}

TEST(AutomationScheduler, WallClockSetBackDuringTheWaitRunsTheDueTimeOnce) {
  SchedulerHarness h("2026-03-10 10:02:30");
  h.configure("0 */5 * * * *", "skip");
  h.start();
  h.advance(100s);  // 10:04:10, 50 s of the wait left
  h.clock->set_wall_back(60s);
  h.advance(50s);   // the wait for 10:05:00 ends with the wall clock at 10:04:00
  h.advance(120s);  // past 10:05:00 once more by the wall clock
  EXPECT_EQ(h.runs_started, 1);
  EXPECT_EQ(h.logs.count("[Automation] Next execution at 2026-03-10 10:10:00 (in 360s)"), 1u);
}

TEST(AutomationScheduler, WallClockSetBackByHoursSearchesFromNow) {
  SchedulerHarness h("2026-03-10 10:02:30");
  h.configure("0 */5 * * * *", "skip");
  h.start();
  h.advance(150s);  // 10:05:00: run 1
  h.advance(100s);
  h.clock->set_wall_back(9h);  // a clock on local time corrected during the wait for 10:10:00
  h.advance(200s);             // the wait ends: run 2 with the wall clock at 01:10:00
  h.advance(300s);             // 01:15:00: run 3
  EXPECT_EQ(h.runs_started, 3);
  EXPECT_EQ(h.logs.count("[Automation] Next execution at 2026-03-10 01:15:00 (in 300s)"), 1u);
}

struct PolicyCase {
  const char* policy;
  std::vector<std::string> lines;  // from the first due time on
};

// Due every 10 s from 00:00:05; each run lasts 25 s.
std::vector<std::string> policy_run(const char* policy) {
  SchedulerHarness h("2026-03-10 00:00:05");
  h.run_length = 25s;
  h.configure("*/10 * * * * *", policy);
  h.start();
  h.advance(44s);
  h.stop();
  h.advance(60s);
  std::vector<std::string> lines = h.lines();
  lines.erase(lines.begin(), lines.begin() + 3);  // config, started, first "Next execution"
  return lines;
}

TEST(AutomationScheduler, PoliciesForOverlappingRuns) {
  EXPECT_THAT(policy_run("skip_new"),
              ElementsAreArray({
                  "[Automation] Executing workflow",
                  "run 1 started at 2026-03-10 00:00:10",
                  "[Automation] Next execution at 2026-03-10 00:00:20 (in 10s)",
                  "[Automation] Skipping this execution (previous still running)",
                  "[Automation] Next execution at 2026-03-10 00:00:30 (in 10s)",
                  "[Automation] Skipping this execution (previous still running)",
                  "[Automation] Next execution at 2026-03-10 00:00:40 (in 10s)",
                  "run 1 ended at 2026-03-10 00:00:35",
                  "[Automation] Workflow completed: success=true, completed=0/0",
                  "[Automation] Executing workflow",
                  "run 2 started at 2026-03-10 00:00:40",
                  "[Automation] Next execution at 2026-03-10 00:00:50 (in 10s)",
                  "[Automation] Scheduler stop signal sent",
                  "[Automation] Scheduler stopped by signal",
                  "[Automation] Scheduler loop ended",
                  "run 2 ended at 2026-03-10 00:01:05",
                  "[Automation] Workflow completed: success=true, completed=0/0",
              }));
  // The run of 00:00:20 waits for run 1 (ends 00:00:35); the times that
  // pass meanwhile are dropped. The stop comes while run 3 waits: it still
  // starts when run 2 ends, and the loop ends at its next wait.
  EXPECT_THAT(policy_run("queue"),
              ElementsAreArray({
                  "[Automation] Executing workflow",
                  "run 1 started at 2026-03-10 00:00:10",
                  "[Automation] Next execution at 2026-03-10 00:00:20 (in 10s)",
                  "[Automation] Waiting for previous execution to complete",
                  "run 1 ended at 2026-03-10 00:00:35",
                  "[Automation] Workflow completed: success=true, completed=0/0",
                  "[Automation] Executing workflow",
                  "run 2 started at 2026-03-10 00:00:35",
                  "[Automation] Next execution at 2026-03-10 00:00:40 (in 5s)",
                  "[Automation] Waiting for previous execution to complete",
                  "[Automation] Scheduler stop signal sent",
                  "run 2 ended at 2026-03-10 00:01:00",
                  "[Automation] Workflow completed: success=true, completed=0/0",
                  "[Automation] Executing workflow",
                  "run 3 started at 2026-03-10 00:01:00",
                  "[Automation] Next execution at 2026-03-10 00:01:10 (in 10s)",
                  "[Automation] Scheduler stopped by signal",
                  "[Automation] Scheduler loop ended",
                  "run 3 ended at 2026-03-10 00:01:25",
                  "[Automation] Workflow completed: success=true, completed=0/0",
              }));
}

TEST(AutomationScheduler, CancelPrevAbortsAndConcurrentOverlaps) {
  EXPECT_THAT(policy_run("cancel_prev"),
              ElementsAreArray({
                  "[Automation] Executing workflow",
                  "run 1 started at 2026-03-10 00:00:10",
                  "[Automation] Next execution at 2026-03-10 00:00:20 (in 10s)",
                  "[Automation] Canceling previous execution",
                  "run 1 ended at 2026-03-10 00:00:21",
                  "[Automation] Workflow completed: success=false, completed=0/0",
                  "[Automation] Previous execution canceled, starting new",
                  "[Automation] Executing workflow",
                  "run 2 started at 2026-03-10 00:00:21",
                  "[Automation] Next execution at 2026-03-10 00:00:30 (in 9s)",
                  "[Automation] Canceling previous execution",
                  "run 2 ended at 2026-03-10 00:00:31",
                  "[Automation] Workflow completed: success=false, completed=0/0",
                  "[Automation] Previous execution canceled, starting new",
                  "[Automation] Executing workflow",
                  "run 3 started at 2026-03-10 00:00:31",
                  "[Automation] Next execution at 2026-03-10 00:00:40 (in 9s)",
                  "[Automation] Canceling previous execution",
                  "run 3 ended at 2026-03-10 00:00:41",
                  "[Automation] Workflow completed: success=false, completed=0/0",
                  "[Automation] Previous execution canceled, starting new",
                  "[Automation] Executing workflow",
                  "run 4 started at 2026-03-10 00:00:41",
                  "[Automation] Next execution at 2026-03-10 00:00:50 (in 9s)",
                  "[Automation] Scheduler stop signal sent",
                  "[Automation] Scheduler stopped by signal",
                  "[Automation] Scheduler loop ended",
                  "run 4 ended at 2026-03-10 00:01:06",
                  "[Automation] Workflow completed: success=true, completed=0/0",
              }));

  // Runs overlap; the scheduler stays busy until the last one ended.
  SchedulerHarness h("2026-03-10 00:00:05");
  h.run_length = 25s;
  h.configure("*/10 * * * * *", "concurrent");
  h.start();
  h.advance(20s);  // runs of 00:00:10 and 00:00:20 active
  EXPECT_EQ(h.runs_started, 2);
  h.stop();
  h.advance(10s);  // the first ended at 00:00:35
  EXPECT_TRUE(h.run(h.scheduler.snapshot()).is_running);
  h.advance(10s);  // the second at 00:00:45
  EXPECT_FALSE(h.run(h.scheduler.snapshot()).is_running);
  EXPECT_EQ(h.logs.count("[Automation] Starting concurrent execution"), 1u);
}

TEST(AutomationScheduler, RestartDuringARunAppliesThePolicy) {
  SchedulerHarness h("2026-03-10 00:00:05");
  h.run_length = 25s;
  h.configure("*/10 * * * * *", "skip");
  h.start();
  h.advance(7s);  // run 1 from 00:00:10
  h.start();      // a restart: the old loop ends, the run goes on
  h.advance(10s);
  EXPECT_EQ(h.runs_started, 1);
  EXPECT_EQ(h.logs.count("[Automation] Skipping this execution (previous still running)"), 1u);
  EXPECT_EQ(h.logs.count("[Automation] Scheduler loop ended"), 1u);
  EXPECT_TRUE(h.run(h.scheduler.snapshot()).is_running);
  h.stop();
  h.advance(30s);
  EXPECT_FALSE(h.run(h.scheduler.snapshot()).is_running);
  EXPECT_EQ(h.logs.count("[Automation] Scheduler loop ended"), 2u);
}

TEST(AutomationScheduler, ScheduleWithoutLaterTimesEndsTheLoop) {
  SchedulerHarness h("2026-03-10 00:00:05");
  h.configure("0 0 0 * * * 2025", "skip");
  h.start();
  EXPECT_EQ(h.lines().back(), "[Automation] Scheduler loop ended");
  EXPECT_EQ(h.logs.count("[Automation] No more scheduled times"), 1u);
}

}  // namespace
}  // namespace sorn_lib::automation
