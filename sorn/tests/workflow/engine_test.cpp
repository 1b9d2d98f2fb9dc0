// The engine against the fake DevTools endpoint, through the real client.
#include "fixtures/fake_devtools.hpp"
#include "targets/click_page.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"
#include "sorn/src/workflow/engine.hpp"

#include "common/async/runtime.hpp"
#include "common/async/sleep.hpp"
#include "common/shell/recording_event_sink.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace sorn_lib::workflow {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using ::testing::ElementsAre;

// A connected client on the click page (element "#go") with targets in the
// registry: "page-1"
// (http://127.0.0.1/game/lobby) and "page-2" (http://127.0.0.1/game/popup),
// both attached; "frame-1" an iframe on http://127.0.0.1/game/frame with no
// session; "worker-1" a service worker on http://127.0.0.1/game/sw.js.
class EngineTest : public ::testing::Test {
 protected:
  // Builds the fixture in a set order. The fake endpoint's replies are registered first, then the
  // manager connects and is stored in the shared slot where the engine looks it up. The targets
  // are added last, because attaching needs a connected client.
  void SetUp() override {
    serve_page();

    cdp::ConnectionOptions options;
    options.reply_timeout = 5s;
    manager.emplace(runtime.executor(), devtools.port(), options);
    ASSERT_TRUE(runtime.block_on(manager->connect()).ok());
    // The engine reaches the client only through this slot, under its write lock. If the slot is
    // left empty, every step fails with "CDP not connected", as the end of StepFailureTexts shows.
    runtime.block_on(slot->write())->emplace(*manager);
    add_target("page-1", "page", "http://127.0.0.1/game/lobby", true);
    add_target("page-2", "page", "http://127.0.0.1/game/popup", true);
    add_target("frame-1", "iframe", "http://127.0.0.1/game/frame", false);
    add_target("worker-1", "service_worker", "http://127.0.0.1/game/sw.js", true);
  }

  // Registers the default replies on top of the click page. StepFailureTexts calls it again before
  // each reply case so that the previous case's override does not carry over. The content quad
  // [10,20,110,20,110,60,10,60] has its center at x=(10+110)/2=60 and y=(20+60)/2=40.
  void serve_page() {
    targets_testing::serve_click_page(devtools);
    devtools.reply_result("DOM.getBoxModel", json::parse(R"({"model":{"content":[10,20,110,20,110,60,10,60]}})"));
    devtools.reply_result("Target.closeTarget", json::parse(R"({"success":true})"));
  }

  void TearDown() override {
    runtime.block_on(manager->disconnect());
    runtime.stop();
  }

  // Targets added with attach=false get a registry session id that the client never attached. A
  // command sent to them then fails with "No session for target", which is the frame-1 case.
  void add_target(std::string id, std::string type, std::string url, bool attach) {
    cdp::TargetInfo info;
    info.target_id = id;
    info.type = std::move(type);
    info.url = std::move(url);
    runtime.block_on(targets->upsert_target(info));
    if (!attach) {
      runtime.block_on(targets->set_target_session(id, "none-" + id));  // listed, but the client has no session
      return;
    }
    ASSERT_TRUE(runtime.block_on(manager->cdp_attach_to_target(id)).ok());
    runtime.block_on(targets->set_target_session(id, "S-" + id));
  }

  // Both handles are shared pointers, so the engine and the fixture see the same slot and the same
  // registry.
  ManagerHandles handles() const { return {slot, targets}; }

  // Runs the workflow on the runtime's executor and returns at once. Tests can start several runs
  // side by side and block on each future later.
  std::future<WorkflowResult> start(std::vector<FlowStep> steps) {
    return boost::asio::co_spawn(runtime.executor(), run_workflow(std::move(steps), handles(), events),
                                 boost::asio::use_future);
  }

  WorkflowResult run(std::vector<FlowStep> steps) { return start(std::move(steps)).get(); }

  // "status current_step" of every progress event.
  std::vector<std::string> progress() const {
    // Turns each recorded payload into a short text. For example,
    // {"current_step":2,...,"status":"completed"} becomes "completed 2".
    std::vector<std::string> out;
    for (const auto& payload : events->payloads("workflow:progress")) {
      const json::object event = json::parse(payload).as_object();
      std::string line = std::string(event.at("status").as_string()) + " " + std::to_string(event.at("current_step").to_number<std::uint64_t>());
      out.push_back(line);
    }
    return out;
  }

  // Members are initialized in the order they are declared. The slot and the registry below take
  // runtime.executor(), so runtime must stay declared above them.
  sorn::async::Runtime runtime{2};
  sorn_test::FakeDevTools devtools;
  // Kept optional so it can be built in SetUp, after the fake endpoint has its port.
  std::optional<cdp::CdpManager> manager;
  cdp::SharedCdpManagerSlot slot = cdp::make_cdp_manager_slot(runtime.executor());
  std::shared_ptr<cdp_target::TargetManager> targets = std::make_shared<cdp_target::TargetManager>(runtime.executor());
  std::shared_ptr<sorn::shell::RecordingEventSink> events = std::make_shared<sorn::shell::RecordingEventSink>();
};

// Leaves action at its default, which the engine treats as a click.
FlowStep click(std::string target, std::string selector) {
  FlowStep step;
  step.target = std::move(target);
  step.selector = std::move(selector);
  return step;
}

FlowStep close(std::string target) {
  FlowStep step;
  step.action = "close";
  step.target = std::move(target);
  return step;
}

TEST_F(EngineTest, StepFailureTexts) {
  // "Close" with a capital C is not the close action. It falls through to a click, matches page-1,
  // and then fails on the empty selector.
  FlowStep capital_close = click("lobby", "");
  capital_close.action = "Close";
  // The pattern matches both pages. Indices start at 0, so index 2 is past the end of the two
  // matches.
  FlowStep second_of_two = click("game/(lobby|popup)", "#b");
  second_of_two.target_index = 2;
  const struct {
    FlowStep step;
    std::string error;
    std::optional<std::string> matched;
  } cases[] = {
      {click("nothing-here", "#b"), "No target matching pattern 'nothing-here'", std::nullopt},
      {click("game/(lobby", "#b"), "No target matching pattern 'game/(lobby'", std::nullopt},
      {click("sw\\.js", "#b"), "No target matching pattern 'sw\\.js'", std::nullopt},
      {second_of_two, "target_index 2 out of range (found 2 targets)", std::nullopt},
      {capital_close, "selector is required for click action", "page-1"},
      {click("game/frame", "#b"), "DOM.getDocument failed: Send failed: No session for target: frame-1", "frame-1"},
  };
  // Captures warnings, so the invalid-regex log below can be counted.
  sorn_test::LogCapture logs("warn");
  for (const auto& c : cases) {
    // The step index passed in (4) is echoed back whatever the outcome.
    const FlowStepResult result = runtime.block_on(execute_flow_step(c.step, 4, handles()));
    EXPECT_EQ(result.step_index, 4u);
    EXPECT_FALSE(result.success) << c.error;
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.matched_target_id, c.matched) << c.error;
    // Neither coordinate is set on a failed step.
    EXPECT_FALSE(result.x || result.y);
  }
  // The unbalanced pattern is reported as matching nothing, not as a separate error. It is logged
  // once, with the regex failure appended.
  EXPECT_EQ(logs.lines_with("[Workflow] Invalid regex pattern 'game/(lobby': ").size(), 1u);

  // Replies that leave the click without an element or a point.
  const struct {
    const char* method;
    const char* result;
    std::string error;
  } replies[] = {
      {"DOM.querySelector", R"({"nodeId":0})", "Element not found: #go"},
      {"DOM.getBoxModel", R"({"model":{"content":[1,2,3,4,5,6,7]}})", "Failed to get element coordinates"},
      {"DOM.getDocument", R"({"root":{}})", "Failed to get root nodeId"},
      {"Target.closeTarget", R"({"success":"true"})", "Target.closeTarget returned false"},
  };
  for (const auto& r : replies) {
    serve_page();
    devtools.reply_result(r.method, json::parse(r.result));
    // Only the closeTarget case needs a close step. The others are clicks on "#go" in the popup.
    const FlowStep step = std::string_view(r.method) == "Target.closeTarget" ? close("popup") : click("popup", "#go");
    const FlowStepResult result = runtime.block_on(execute_flow_step(step, 0, handles()));
    EXPECT_EQ(result.error, r.error);
    // The matched URL is reported even when the step fails after matching.
    EXPECT_EQ(result.matched_target_url, "http://127.0.0.1/game/popup");
  }

  // Emptying the slot makes the engine behave as if no client existed.
  runtime.block_on(slot->write())->reset();
  EXPECT_EQ(runtime.block_on(execute_flow_step(close("popup"), 0, handles())).error, "CDP not connected");
}

// Clicks the quad's center, (60,40), on page-1, then closes page-2 through an anchored URL
// pattern. The after wait of 20 ms counts toward the step's execution time.
TEST_F(EngineTest, ClicksTheBoxAndClosesTheTarget) {
  FlowStep first = click("lobby", "#go");
  first.after = 20;
  const WorkflowResult result = run({first, close("^http://127\\.0\\.0\\.1/game/popup$")});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.completed_steps, 2u);
  ASSERT_EQ(result.step_results.size(), 2u);
  const FlowStepResult& clicked = result.step_results[0];
  EXPECT_EQ(clicked.x, 60.0);
  EXPECT_EQ(clicked.y, 40.0);
  EXPECT_EQ(clicked.matched_target_id, "page-1");
  EXPECT_GE(clicked.execution_time_ms, 20u);
  const FlowStepResult& closed = result.step_results[1];
  EXPECT_EQ(closed.matched_target_id, "page-2");
  EXPECT_FALSE(closed.x || closed.y);
  EXPECT_FALSE(result.abort_reason);

  const std::vector<std::string> sent = targets_testing::click_requests(devtools);
  // The click walks getDocument at depth 0, then querySelector on root node 1, then getBoxModel on
  // node 7. It then presses and releases at the center, and only after that sends the close.
  EXPECT_THAT(sent, ElementsAre(R"(DOM.getDocument {"depth":0})", R"(DOM.querySelector {"nodeId":1,"selector":"#go"})",
                                R"(DOM.getBoxModel {"nodeId":7})",
                                R"(Input.dispatchMouseEvent {"button":"left","clickCount":1,"type":"mousePressed","x":60.0,"y":40.0})",
                                R"(Input.dispatchMouseEvent {"button":"left","clickCount":1,"type":"mouseReleased","x":60.0,"y":40.0})",
                                R"(Target.closeTarget {"targetId":"page-2"})"));
  // Each step emits "running" and then "step_completed" with its index. The run ends with
  // "completed", where current_step equals the step count and step_result is null.
  EXPECT_THAT(progress(), ElementsAre("running 0", "step_completed 0", "running 1", "step_completed 1", "completed 2"));
  EXPECT_EQ(events->payloads("workflow:progress").back(),
            R"({"current_step":2,"total_steps":2,"step_result":null,"status":"completed"})");
}

// The second step's failure stops the run, so the third step never starts. completed_steps counts
// only the first step, step_results holds both the first and the failed one, and no abort reason
// is set.
TEST_F(EngineTest, FailedStepEndsTheRunAndEmptyRunCompletes) {
  const WorkflowResult failed = run({click("lobby", "#go"), click("missing", "#b"), click("lobby", "#go")});
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.completed_steps, 1u);
  EXPECT_EQ(failed.step_results.size(), 2u);
  EXPECT_FALSE(failed.abort_reason);
  const WorkflowResult empty = run({});
  EXPECT_TRUE(empty.success);
  EXPECT_EQ(empty.total_steps, 0u);
  // The failed run ends with "failed 1", the index of the failed step. The empty run emits only
  // "completed 0".
  EXPECT_THAT(progress(), ElementsAre("running 0", "step_completed 0", "running 1", "step_failed 1", "failed 1",
                                      "completed 0"));
}

// The n-th document's root id is n*100+1. For example, document 2 has root 201.
json::value document_result(std::int64_t document) {
  json::object root;
  root["nodeId"] = document * 100 + 1;
  json::object result;
  result["root"] = std::move(root);
  return result;
}

// The click page as a browser's DOM agent keeps it: every DOM.getDocument
// hands out a new root and forgets the node ids it gave before. The answer
// to the first DOM.getDocument is left to the test.
void serve_live_document(sorn_test::FakeDevTools& devtools) {
  using Fake = sorn_test::FakeDevTools;
  // Counts the getDocument calls. node_of subtracts the current count times 100, so ids from an
  // older document no longer map to 1 or 7. For example, when the count is 2, nodeId 101 maps to
  // 101-200=-99 and gets the "Could not find node" error.
  auto document = std::make_shared<std::int64_t>(0);  // used on the endpoint's thread only
  const auto node_of = [document](const json::object& request) {
    return request.at("params").at("nodeId").to_number<std::int64_t>() - *document * 100;
  };
  const auto forgotten = [](const json::object& request) {
    return std::vector<std::string>{Fake::error_frame(Fake::id_of(request), -32000, "Could not find node with given id")};
  };
  devtools.on("DOM.getDocument", [document](const json::object& request) {
    // The first getDocument gets no reply here, so the test holds it and answers it later by hand.
    if (++*document == 1) return std::vector<std::string>{};
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), document_result(*document))};
  });
  devtools.on("DOM.querySelector", [document, node_of, forgotten](const json::object& request) {
    if (node_of(request) != 1) return forgotten(request);
    json::object result;
    result["nodeId"] = *document * 100 + 7;
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), result)};
  });
  devtools.on("DOM.getBoxModel", [node_of, forgotten](const json::object& request) {
    if (node_of(request) != 7) return forgotten(request);
    return std::vector<std::string>{
        Fake::result_frame(Fake::id_of(request), json::parse(R"({"model":{"content":[10,20,110,20,110,60,10,60]}})"))};
  });
}

// The first run waits on an unanswered getDocument while the second run reaches the same page. If
// the second run's getDocument went out in between, it would make the first run's node ids stale.
// The expected request list shows the two clicks running one after the other.
TEST_F(EngineTest, RunsClickingOnOnePageAtOnceTakeTurns) {
  serve_live_document(devtools);
  sorn_test::LogCapture logs("info");
  auto first = start({click("lobby", "#go")});
  const auto document = devtools.wait_for_request("DOM.getDocument", 10s);
  ASSERT_TRUE(document);
  // The second run reaches the page while the first waits for its document.
  auto second = start({click("lobby", "#go")});
  // Waits for two step logs, which shows that the second run has started its step before the first
  // run is released.
  ASSERT_TRUE(logs.wait_for("[Workflow] Step 0: action='click'", 2));
  // Answers with document 1, so the root is 101 and maps to node 1.
  devtools.send_text(sorn_test::FakeDevTools::result_frame(sorn_test::FakeDevTools::id_of(*document), document_result(1)));
  for (auto* run : {&first, &second}) {
    const WorkflowResult result = run->get();
    ASSERT_EQ(result.step_results.size(), 1u);
    EXPECT_TRUE(result.success) << result.step_results[0].error.value_or("");
  }
  std::vector<std::string> sent;
  for (const auto& request : devtools.requests()) {
    // Attach requests come from SetUp and are not part of the clicks. Mouse events are listed by
    // their type.
    if (request.at("method") == "Target.attachToTarget") continue;
    const auto& params = request.at("params").as_object();
    sent.push_back(params.contains("type") ? std::string(params.at("type").as_string())
                                           : std::string(request.at("method").as_string()));
  }
  EXPECT_THAT(sent, ElementsAre("DOM.getDocument", "DOM.querySelector", "DOM.getBoxModel", "mousePressed",
                                "mouseReleased", "DOM.getDocument", "DOM.querySelector", "DOM.getBoxModel",
                                "mousePressed", "mouseReleased"));
}

// The path parameter after JSESSIONID= is replaced with *** in the log, and the original value
// appears in no captured line.
TEST_F(EngineTest, LoggedTargetUrlHidesTheSessionId) {
  add_target("page-3", "page", "http://127.0.0.1/game/table;JSESSIONID=secret?x=1", true);
  sorn_test::LogCapture logs("info");
  EXPECT_TRUE(run({click("game/table", "#go")}).success);
  EXPECT_EQ(logs.count("[Workflow] Step 0: action='click', target='http://127.0.0.1/game/table;JSESSIONID=***?x=1', "
                       "selector='#go'"),
            1u);
  EXPECT_THAT(logs.lines_with("secret"), ::testing::IsEmpty());
}

// Waits until `count` progress events arrived.
void wait_for_events(const sorn::shell::RecordingEventSink& events, std::size_t count) {
  // Polls for at most 500 × 10 ms, which is 5 s.
  for (int i = 0; i < 500 && events.payloads("workflow:progress").size() < count; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(events.payloads("workflow:progress").size(), count);
}

// Each step waits 400 ms before acting, so the abort lands during step 0 of both runs. That step
// still completes (completed_steps 1), and each run stops before step 1.
TEST_F(EngineTest, AbortStopsEveryActiveRunBeforeItsNextStep) {
  FlowStep slow = click("lobby", "#go");
  slow.before = 400;
  // Two runs of three steps; the abort comes while both are in step 0.
  auto first = start({slow, slow, slow});
  auto second = start({slow, slow, slow});
  wait_for_events(*events, 2);
  // The abort takes effect only for runs already active. The run started after it finishes both
  // steps.
  request_workflow_abort();
  // A run that starts after the abort is not affected by it and does not
  // cancel it for the others.
  auto later = start({click("lobby", "#go"), click("lobby", "#go")});
  for (auto* aborted : {&first, &second}) {
    const WorkflowResult result = aborted->get();
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.completed_steps, 1u);
    EXPECT_EQ(result.step_results.size(), 1u);
    EXPECT_EQ(result.abort_reason, "Aborted by user");
  }
  const WorkflowResult unaffected = later.get();
  EXPECT_TRUE(unaffected.success);
  EXPECT_EQ(unaffected.completed_steps, 2u);

  // An abort with no run active leaves the next run alone.
  request_workflow_abort();
  EXPECT_TRUE(run({click("lobby", "#go")}).success);
}

// After the abort, step 1 gets no "running" event. The run goes straight to "failed" with
// current_step 1.
TEST_F(EngineTest, AbortedRunEmitsNoRunningForTheStoppedStep) {
  FlowStep slow = click("lobby", "#go");
  slow.before = 300;
  auto run = start({slow, slow, slow});
  wait_for_events(*events, 1);
  request_workflow_abort();
  const WorkflowResult result = run.get();
  EXPECT_EQ(result.abort_reason, "Aborted by user");
  EXPECT_THAT(progress(), ElementsAre("running 0", "step_completed 0", "failed 1"));
}

// A wait of the largest 64-bit value saturates to the latest time point instead of wrapping around
// into the past. A smaller but still huge wait must land more than a year ahead.
TEST(WorkflowWaits, HugeWaitsSaturateInsteadOfFiringAtOnce) {
  EXPECT_EQ(sorn::async::saturating_deadline_ms(18446744073709551615ull), std::chrono::steady_clock::time_point::max());
  EXPECT_EQ(sorn::async::saturating_deadline(std::chrono::nanoseconds::max()), std::chrono::steady_clock::time_point::max());
  EXPECT_GT(sorn::async::saturating_deadline_ms(9223372036854775ull), std::chrono::steady_clock::now() + std::chrono::hours(24 * 365));

  sorn::async::Runtime runtime(1);
  auto targets = std::make_shared<cdp_target::TargetManager>(runtime.executor());
  auto events = std::make_shared<sorn::shell::RecordingEventSink>();
  FlowStep step;
  step.target = "x";
  // The wait comes before the target lookup, so the empty slot and the target "x" are never
  // reached during the 300 ms.
  step.before = 18446744073709551615ull;
  auto result = boost::asio::co_spawn(
      runtime.executor(), run_workflow({step}, ManagerHandles{cdp::make_cdp_manager_slot(runtime.executor()), targets}, events),
      boost::asio::use_future);
  EXPECT_EQ(result.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(events->payloads("workflow:progress").size(), 1u);  // "running" only
  runtime.stop();
}

}  // namespace
}  // namespace sorn_lib::workflow
