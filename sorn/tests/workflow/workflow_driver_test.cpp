// Workflows and scheduled automation end to end: sorn-driver with the real
// Chromium on a loopback page whose button opens a popup.
#include "fixtures/driver_session.hpp"
#include "fixtures/loopback_site.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// The #open button spans x 10–110 and y 10–50, so its center is (60,30). The #count button only
// counts clicks, which gives a harmless target for repeated probes.
constexpr const char* kMainPage = R"html(<!doctype html><html><body style="margin:0">
<button id="open" style="position:absolute;left:10px;top:10px;width:100px;height:40px"
        onclick="window.open('/wf/popup', '_blank')">open</button>
<button id="count" style="position:absolute;left:10px;top:100px;width:100px;height:40px"
        onclick="window.clicks = (window.clicks || 0) + 1">count</button>
</body></html>)html";

void serve_pages(sorn_test::LoopbackSite& site) {
  site.page("/wf/main", kMainPage);
  site.page("/wf/popup", "<!doctype html><html><body>popup</body></html>");
}

// Joins the statuses in order, each followed by a space.
std::string statuses(const std::vector<json::object>& events) {
  std::string out;
  for (const auto& event : events) out += std::string(event.at("status").as_string()) + " ";
  return out;
}

// Waits (bounded) until the driver wrote `count` progress events.
std::vector<json::object> wait_for_progress(const sorn_test::DriverSession& driver, std::size_t count) {
  std::vector<json::object> events;
  for (int i = 0; i < 400; ++i) {
    events = driver.events("workflow:progress");
    if (events.size() >= count) break;
    std::this_thread::sleep_for(50ms);
  }
  return events;
}

// Gives an empty object when the answer has no object under "ok", for example a null reply or an
// error.
json::object ok_object(const std::string& answer) {
  const auto line = json::parse(answer).as_object();
  return line.contains("ok") && line.at("ok").is_object() ? line.at("ok").as_object() : json::object{};
}

// Searches the driver's error output, where its logs go, for at most 200 × 50 ms, which is 10 s.
bool wait_for_log(const sorn_test::DriverSession& driver, std::string_view text) {
  for (int i = 0; i < 200; ++i) {
    if (driver.errors().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST(RealChrome, WorkflowClicksThePopupOpenerClosesThePopupAndAborts) {
  sorn_test::LoopbackSite site;
  serve_pages(site);
  sorn_test::DriverSession driver;
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.url("/wf/main") + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  // A click on the page succeeds once it is attached and loaded.
  bool ready = false;
  std::string probe;
  // Repeats a harmless click on #count until one succeeds, which means the page is attached and
  // loaded. The progress events from these probes are counted so the checks below can skip them.
  for (int i = 0; i < 40 && !ready; ++i) {
    probe = driver.call("execute_workflow", R"({"config":{"flows":[{"target":"/wf/main$","selector":"#count","before":250}]}})");
    ready = ok_object(probe).at("success") == true;
  }
  ASSERT_TRUE(ready) << probe << driver.errors();
  const std::size_t probes = driver.events("workflow:progress").size();

  // The wait gives the popup time to be attached (seconds on a busy machine).
  const std::string config = R"({"config":{"flows":[)"
                             R"({"target":"/wf/main$","selector":"#open"},)"
                             R"({"action":"close","target":"/wf/popup","before":4000}]}})";
  const json::object result = ok_object(driver.call("execute_workflow", config));
  ASSERT_EQ(result.at("success"), true) << json::serialize(result) << driver.errors();
  const auto& steps = result.at("step_results").as_array();
  // The center of #open.
  EXPECT_EQ(steps.at(0).at("x").to_number<double>(), 60.0);
  EXPECT_EQ(steps.at(0).at("y").to_number<double>(), 30.0);
  EXPECT_THAT(std::string(steps.at(1).at("matched_target_url").as_string()), ::testing::EndsWith("/wf/popup"));
  EXPECT_EQ(steps.at(1).at("x"), nullptr);
  const auto progress = driver.events("workflow:progress");
  EXPECT_EQ(statuses(std::vector<json::object>(progress.begin() + static_cast<std::ptrdiff_t>(probes), progress.end())),
            "running step_completed running step_completed completed ");

  // The popup is gone: closing it again finds no target.
  std::this_thread::sleep_for(500ms);
  const json::object again = ok_object(driver.call("execute_workflow", R"({"config":{"flows":[{"action":"close","target":"/wf/popup"}]}})"));
  EXPECT_EQ(again.at("step_results").at(0).at("error"), "No target matching pattern '/wf/popup'");

  // An abort during a paused step stops the run before its next step.
  const std::size_t before = driver.events("workflow:progress").size();
  // send does not wait for the answer. It returns the call's id, which answer() then waits on
  // after the abort.
  const int run = driver.send("execute_workflow", R"({"config":{"flows":[)"
                                                  R"({"target":"/wf/main$","selector":"#count","before":2000},)"
                                                  R"({"target":"/wf/main$","selector":"#count"}]}})");
  ASSERT_GE(wait_for_progress(driver, before + 1).size(), before + 1);  // "running" of step 0
  EXPECT_THAT(driver.call("abort_workflow", "{}"), ::testing::EndsWith(R"(,"ok":null})"));
  const json::object aborted = ok_object(driver.answer(run));
  EXPECT_EQ(aborted.at("success"), false);
  EXPECT_EQ(aborted.at("completed_steps"), 1);
  EXPECT_EQ(aborted.at("abort_reason"), "Aborted by user");
  const auto events = driver.events("workflow:progress");
  EXPECT_EQ(statuses(std::vector<json::object>(events.begin() + static_cast<std::ptrdiff_t>(before), events.end())),
            "running step_completed failed ");
  EXPECT_EQ(driver.finish(), 0);
}

// The cron fires every 2 seconds. The options are saved under data_home, which the second session
// reuses.
TEST(RealChrome, ScheduledRunsFollowTheEvoOptionsAcrossARestart) {
  sorn_test::LoopbackSite site;
  serve_pages(site);
  const std::string data_home = sorn::shell::testing::make_temp_dir("sorn-automation-") + "/data";
  const std::string enable = R"({"options":{"automation_enabled":true,"automation_cron":"*/2 * * * * *",)"
                             R"("automation_concurrency":"skip_new","automation_workflow":)"
                             R"("{\"flows\":[{\"target\":\"/wf/main$\",\"selector\":\"#count\"}]}"}})";
  {
    sorn_test::DriverSession driver("sorn_lib::automation=info", data_home);
    // Call ids go up by one per call in the session: set_parse_strategy is 1, launch_chrome is 2,
    // set_strategy_options is 3.
    EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
    const auto launched = driver.call("launch_chrome", R"({"url":")" + site.url("/wf/main") + R"("})");
    ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();
    EXPECT_EQ(driver.call("set_strategy_options", enable), R"({"id":3,"ok":null})");

    // A scheduled run clicks (the page may need a moment to be attached).
    bool clicked = false;
    // Waits up to 400 × 50 ms for any completed run, because the first scheduled firings may come
    // before the page is attached.
    for (int i = 0; i < 400 && !clicked; ++i) {
      for (const auto& event : driver.events("workflow:progress"))
        clicked = clicked || event.at("status") == "completed";
      if (!clicked) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(clicked) << statuses(driver.events("workflow:progress")) << driver.errors();
    const json::object status = ok_object(driver.call("get_automation_status", "{}"));
    EXPECT_EQ(status.at("enabled"), true);
    EXPECT_EQ(status.at("has_schedule"), true);
    EXPECT_EQ(status.at("has_workflow"), true);
    EXPECT_EQ(status.at("concurrency_policy"), "skip_new");
    EXPECT_TRUE(status.at("next_execution").is_string());
    EXPECT_EQ(driver.finish(), 0);
  }

  // Selecting evo again starts the scheduler from the saved options; turning
  // automation off ends its loop.
  sorn_test::DriverSession driver("sorn_lib::automation=info", data_home);
  // Nothing re-sends the options in this session, so the scheduler can only have started from what
  // the first session saved.
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
  EXPECT_TRUE(wait_for_log(driver, "[Automation] Scheduler started")) << driver.errors();
  EXPECT_EQ(ok_object(driver.call("get_automation_status", "{}")).at("enabled"), true);
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"automation_enabled":false}})"), R"({"id":3,"ok":null})");
  EXPECT_TRUE(wait_for_log(driver, "[Automation] Scheduler loop ended")) << driver.errors();
  EXPECT_EQ(ok_object(driver.call("get_automation_status", "{}")).at("enabled"), false);
  EXPECT_EQ(driver.finish(), 0);
}

}  // namespace
