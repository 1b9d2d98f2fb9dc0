// The workflow and automation commands as the page reaches them, and the
// automation hand-off of the strategy commands.
#include "sorn/src/presentation/commands/automation_handoff.hpp"
#include "sorn/src/presentation/commands/option_commands.hpp"
#include "sorn/src/presentation/commands/strategy_commands.hpp"
#include "sorn/src/presentation/commands/workflow_commands.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "fixtures/log_capture.hpp"
#include "strategy/app_fixture.hpp"

#include <gmock/gmock.h>

#include <regex>

namespace {

namespace cmd = sorn_lib::presentation::commands;

// Registers the workflow commands on a router that runs on the fixture's runtime and shares its
// state and a recording event sink.
class WorkflowCommands : public sorn_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    cmd::register_workflow_commands(router_, state_, events_);
  }

  // Returns the reply as text. Rejected calls come back as "error: ..." texts.
  std::string call(std::string_view name, std::string_view args) { return sorn_test::call_command(router_, name, args); }

  std::string status() { return call("get_automation_status", "{}"); }

  std::shared_ptr<sorn::shell::RecordingEventSink> events_ = std::make_shared<sorn::shell::RecordingEventSink>();
  sorn::shell::CommandRouter router_{runtime_.executor()};
};

// Validation fills in defaults (click, index 0, an empty selector, zero waits) and drops unknown
// keys such as x. Keys are case-sensitive, so "Flows" counts as a missing field. A two-element
// array is rejected by its length, and abort with no run active answers null.
TEST_F(WorkflowCommands, ArgumentsRepliesAndRejections) {
  sorn_test::LogCapture logs("info");
  const struct {
    std::string name, args, answer;
  } cases[] = {
      {"validate_workflow_json", R"({"jsonStr":""})", "error: Invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"validate_workflow_json", R"({"jsonStr":"{\"flows\":[{\"target\":\"game\",\"x\":1}]}"})",
       R"({"flows":[{"action":"click","target":"game","target_index":0,"selector":"","before":0,"after":0}]})"},
      {"validate_workflow_json", "{}",
       "error: invalid args `jsonStr` for command `validate_workflow_json`: command validate_workflow_json missing "
       "required key jsonStr"},
      {"execute_workflow", "{}",
       "error: invalid args `config` for command `execute_workflow`: command execute_workflow missing required key "
       "config"},
      {"execute_workflow", R"({"config":{"Flows":[]}})",
       "error: invalid args `config` for command `execute_workflow`: missing field `flows`"},
      {"execute_workflow", R"({"config":[[],[]]})",
       "error: invalid args `config` for command `execute_workflow`: invalid length 2, expected fewer elements in "
       "array"},
      {"execute_workflow", R"({"config":{"flows":[]}})",
       R"({"success":true,"completed_steps":0,"total_steps":0,"step_results":[],"total_execution_time_ms":T,)"
       R"("abort_reason":null})"},
      {"abort_workflow", "{}", "null"},
      {"get_automation_status", "{}",
       R"({"concurrency_policy":"skip_new","enabled":false,"has_schedule":false,"has_workflow":false,)"
       R"("is_running":false,"next_execution":null})"},
  };
  // An empty run still takes whatever time the machine gives it.
  const std::regex elapsed(R"("total_execution_time_ms":[0-9]+)");
  // Replaces the measured run time with T so the expected text stays fixed.
  for (const auto& c : cases)
    EXPECT_EQ(std::regex_replace(call(c.name, c.args), elapsed, R"("total_execution_time_ms":T)"), c.answer)
        << c.name << " " << c.args;
  // Only the one accepted execute_workflow emits progress. Its empty run sends a single
  // "completed".
  EXPECT_THAT(events_->payloads("workflow:progress"),
              ::testing::ElementsAre(R"({"current_step":0,"total_steps":0,"step_result":null,"status":"completed"})"));
  EXPECT_EQ(logs.lines_with("[Command] execute_workflow: ").size(), 1u);  // rejected calls log nothing

  // No browser: the step fails in the result, the call is not rejected.
  const auto failed = sorn::json::parse_value(call("execute_workflow", R"({"config":{"flows":[{"target":"game","selector":"#a"}]}})"));
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(failed->at("success"), false);
  EXPECT_EQ(failed->at("step_results").at(0).at("error"), "No target matching pattern 'game'");
}

// The six-field cron fires at second 0 of every fifth minute, so the next time ends in :x0:00 or
// :x5:00. "Queue" is accepted and reported in lower case. The next time is shown even though
// automation is disabled.
TEST_F(WorkflowCommands, StatusShowsTheNextWholeTimeInUtc) {
  ASSERT_TRUE(run(state_->automation->update_automation_config(false, "0 */5 * * * *", "{}", "Queue")).ok());
  const auto reply = sorn::json::parse_value(status());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->at("has_schedule"), true);
  EXPECT_EQ(reply->at("enabled"), false);
  EXPECT_EQ(reply->at("has_workflow"), false);
  EXPECT_EQ(reply->at("concurrency_policy"), "queue");
  const std::string next(reply->at("next_execution").as_string());
  EXPECT_THAT(next, ::testing::MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][05]:00"));
}

TEST_F(WorkflowCommands, GameStrategiesHandTheirOptionsToTheScheduler) {
  sorn_test::LogCapture logs("info");
  // Selecting evo applies the automation options at once, which here are the defaults: disabled,
  // no cron, skip_new.
  ASSERT_EQ(sorn::json::to_text(*run(cmd::set_parse_strategy(state_, "evo", events_))), R"("evo")");
  EXPECT_EQ(logs.lines_with("[Automation] Config updated: enabled=false, cron=, policy=skip_new").size(), 1u);

  boost::json::object options;
  options["automation_enabled"] = true;
  // This cron has seven fields, the last one being the year. Its only firing time is 2099-01-01
  // 00:00:00, which the status reports. "QUEUE" is read the same way as "queue".
  options["automation_cron"] = "0 0 0 1 1 * 2099";
  options["automation_workflow"] = R"({"flows":[]})";
  options["automation_concurrency"] = "QUEUE";
  ASSERT_TRUE(run(cmd::set_strategy_options(state_, options, events_)).ok());
  EXPECT_EQ(status(),
            R"({"concurrency_policy":"queue","enabled":true,"has_schedule":true,"has_workflow":true,)"
            R"("is_running":false,"next_execution":"2099-01-01 00:00:00"})");
  ASSERT_TRUE(logs.wait_for("[Automation] Next execution at 2099-01-01 00:00:00"));

  // A map without the automation keys disables it and stops the loop.
  ASSERT_TRUE(run(cmd::set_strategy_options(state_, boost::json::object{}, events_)).ok());
  ASSERT_TRUE(logs.wait_for("[Automation] Scheduler loop ended"));
  EXPECT_EQ(logs.count("[Automation] Scheduler stop signal sent"), 1u);
  EXPECT_EQ(logs.count("[Automation] Scheduler stopped by signal"), 1u);

  // Mistyped values read as absent.
  boost::json::object mistyped;
  // A string where a boolean is expected, a number as the cron, and a null policy are all read as
  // absent, so this gives the default configuration again.
  mistyped["automation_enabled"] = "true";
  mistyped["automation_cron"] = 5;
  mistyped["automation_concurrency"] = nullptr;
  EXPECT_FALSE(run(cmd::update_automation_from_options(state_, mistyped)));
  EXPECT_EQ(logs.count("[Automation] Config updated: enabled=false, cron=, policy=skip_new, workflow="), 3u);

  // A refused configuration is a warning; other strategies leave it alone.
  boost::json::object bad;
  bad["automation_enabled"] = true;
  // A five-field cron is refused. The refusal is logged as a warning, and the call is not reported
  // as an error.
  bad["automation_cron"] = "* * * * *";
  EXPECT_TRUE(run(cmd::update_automation_from_options(state_, bad)));
  EXPECT_EQ(logs.lines_with("[Command] Failed to update automation config: Invalid cron expression: expected 6 or 7 fields").size(), 1u);
  // Under type_c, setting the same options does not touch the automation configuration, so the
  // count of config updates stays at four.
  ASSERT_EQ(sorn::json::to_text(*run(cmd::set_parse_strategy(state_, "type_c", events_))), R"("type_c")");
  ASSERT_TRUE(run(cmd::set_strategy_options(state_, options, events_)).ok());
  EXPECT_EQ(logs.lines_with("[Automation] Config updated").size(), 4u);
}

}  // namespace
