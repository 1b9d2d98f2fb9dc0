/*
 * Tests of CdpManager against a fake DevTools endpoint. Each test first scripts the fake's answers
 * per method with reply_result, reply_error, stay_silent or on, then drives the manager's
 * coroutines to completion through run, or through start and get. Afterwards it checks the results
 * against the frames, methods and HTTP requests the fake recorded. Answers must be scripted before
 * the call that sends the request. The session ids that attach caches are what route every later
 * target-level call.
 */
#include "cdp_test_support.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/cdp/request_manager.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <thread>

namespace sorn_lib::cdp::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace json = boost::json;
using Fake = sorn_test::FakeDevTools;

class Manager : public DevToolsTest {
 protected:
  // Connects synchronously on the fixture's executor and the fake's port with the short options.
  // On failure it throws with the error's display text, so a test cannot go on with a manager that
  // never connected.
  CdpManager connected_manager() {
    CdpManager manager(runtime.executor(), fake.port(), short_options());
    auto connected = run(manager.connect());
    if (!connected.ok()) throw std::runtime_error(connected.error().display());
    return manager;
  }

  // The last request the endpoint got with `method`.
  json::object last(std::string_view method) {
    // Walks a copy of the recorded requests from the newest end, popping until one matches. With
    // requests [attach, Runtime.enable, attach] and "Target.attachToTarget", the third one is
    // returned. Throws when nothing matches, so a request that was never sent fails the test
    // instead of yielding an empty object.
    for (auto requests = fake.requests(); !requests.empty(); requests.pop_back())
      if (requests.back().at("method").as_string() == method) return requests.back();
    throw std::runtime_error("no request " + std::string(method));
  }
};

// A minimal targetInfos element. The last test reads these same values back as a TargetInfo whose
// two trailing members are empty.
json::object page_target(std::string_view id) {
  return json::object{{"targetId", id}, {"type", "page"}, {"title", "t"}, {"url", "about:blank"}, {"attached", false}};
}

// No connect() was called. Browser and session sends both report connection_closed. Close and
// disconnect complete without any result being checked, no event receiver exists, and the fake
// sees no HTTP request.
TEST_F(Manager, WithoutAConnectionEverySendFailsAndNothingIsSent) {
  CdpManager manager(runtime.executor(), fake.port(), short_options());
  auto browser = run(manager.send_to_browser("Target.getTargets"));
  ASSERT_FALSE(browser.ok());
  EXPECT_EQ(browser.error().display(), "Connection closed");
  auto session = run(manager.send_to_session("S", "Page.enable"));
  EXPECT_EQ(session.error(), CdpClientError::connection_closed());
  auto targets = run(manager.cdp_get_targets());
  EXPECT_EQ(targets.error(), CdpClientError::connection_closed());
  auto target = run(manager.cdp_enable_page("T1"));
  // The target-level call reports the missing cached session rather than the closed connection,
  // which is why its text differs from the two above.
  EXPECT_EQ(target.error().display(), "Send failed: No session for target: T1");
  run(manager.cdp_close_browser());
  run(manager.disconnect());
  EXPECT_FALSE(run(manager.take_event_receiver()).has_value());
  EXPECT_TRUE(fake.http_requests().empty());
}

TEST_F(Manager, AttachCachesTheSessionAndDetachForgetsIt) {
  fake.reply_result("Target.attachToTarget", json::object{{"sessionId", "S1"}});
  CdpManager manager = connected_manager();

  EXPECT_EQ(*run(manager.cdp_attach_to_target("T1")), "S1");
  // The second attach for the same target returns the cached "S1"; the final method list shows
  // that only one attachToTarget frame went out.
  EXPECT_EQ(*run(manager.cdp_attach_to_target("T1")), "S1");
  // Attach always asks for a flattened session, next to the target id.
  EXPECT_EQ(sorn::json::to_text(last("Target.attachToTarget").at("params")), R"({"flatten":true,"targetId":"T1"})");

  // The target call is sent with the cached session id.
  ASSERT_TRUE(run(manager.cdp_enable_runtime("T1")).ok());
  EXPECT_EQ(last("Runtime.enable").at("sessionId"), "S1");
  // A call with no arguments omits the params member entirely instead of sending an empty object.
  EXPECT_FALSE(last("Runtime.enable").contains("params"));

  // Detach sends the cached session id and then forgets it, so the next target send fails locally
  // with no session.
  ASSERT_TRUE(run(manager.cdp_detach_from_target("T1")).ok());
  EXPECT_EQ(sorn::json::to_text(last("Target.detachFromTarget").at("params")), R"({"sessionId":"S1"})");
  auto after = run(manager.send_to_target("T1", "Page.enable"));
  EXPECT_EQ(after.error().display(), "Send failed: No session for target: T1");
  ASSERT_TRUE(run(manager.cdp_detach_from_target("T1")).ok());  // never attached now: nothing sent

  EXPECT_THAT(fake.methods(), ElementsAre("Target.attachToTarget", "Runtime.enable", "Target.detachFromTarget"));
}

// An error reply carries no sessionId, so attach fails with the session-id message and caches
// nothing. The later evaluate then fails before sending, which is why the method list holds only
// the attach.
TEST_F(Manager, AttachWithoutASessionIdFailsAndStoresNothing) {
  fake.reply_error("Target.attachToTarget", -32602, "No target with given id found");
  CdpManager manager = connected_manager();
  auto attached = run(manager.cdp_attach_to_target("T9"));
  ASSERT_FALSE(attached.ok());
  EXPECT_EQ(attached.error().display(), "Send failed: No sessionId in response");
  auto later = run(manager.cdp_evaluate("T9", "1"));
  EXPECT_EQ(later.error().display(), "Send failed: No session for target: T9");
  EXPECT_THAT(fake.methods(), ElementsAre("Target.attachToTarget"));
}

// The checked call returns an ok result holding nullopt when the reply is unreadable, and a list,
// possibly empty, otherwise. The plain call collapses both cases into an empty vector. A single
// element without targetId makes the whole reply unreadable; only that element is not dropped.
TEST_F(Manager, TargetListFallsBackToEmptyOnUnreadableReplies) {
  struct Case {
    const char* name;
    std::function<void(Fake&)> answer;
    std::optional<std::size_t> checked_size;  // nullopt: unreadable
  };
  const std::vector<Case> cases = {
      {"two targets", [](Fake& f) { f.reply_result("Target.getTargets", json::object{{"targetInfos", json::array{page_target("A"), page_target("B")}}}); }, 2},
      {"empty list", [](Fake& f) { f.reply_result("Target.getTargets", json::object{{"targetInfos", json::array{}}}); }, 0},
      {"error reply", [](Fake& f) { f.reply_error("Target.getTargets", -32000, "nope"); }, std::nullopt},
      {"not an array", [](Fake& f) { f.reply_result("Target.getTargets", json::object{{"targetInfos", "x"}}); }, std::nullopt},
      {"element without targetId",
       [](Fake& f) {
         json::object broken = page_target("B");
         broken.erase("targetId");
         f.reply_result("Target.getTargets", json::object{{"targetInfos", json::array{page_target("A"), broken}}});
       },
       std::nullopt},
  };
  CdpManager manager = connected_manager();
  // Each case scripts one answer and then makes two calls, so that scripted answer serves both the
  // checked and the plain call.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.answer(fake);
    auto checked = run(manager.cdp_get_targets_checked());
    ASSERT_TRUE(checked.ok());
    ASSERT_EQ(checked->has_value(), c.checked_size.has_value());
    if (c.checked_size) {
      EXPECT_EQ((*checked)->size(), *c.checked_size);
    }
    auto plain = run(manager.cdp_get_targets());
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->size(), c.checked_size.value_or(0));
  }
  fake.reply_result("Target.getTargets", json::object{{"targetInfos", json::array{page_target("A")}}});
  auto one = run(manager.cdp_get_targets());
  ASSERT_EQ(one->size(), 1u);
  // The fields come back in order as id, type, title, url and attached, with the last two members
  // empty.
  EXPECT_EQ(one->front(), (TargetInfo{"A", "page", "t", "about:blank", false, {}, {}}));
}

TEST_F(Manager, TypedTargetCallsBuildTheirRequestsAndReadTheirResults) {
  fake.reply_result("Target.attachToTarget", json::object{{"sessionId", "S1"}});
  // Answers by expression. "detached" gets a Session not found error frame, and anything else gets
  // a number result of 2. Both use the request's own id.
  fake.on("Runtime.evaluate", [](const json::object& request) {
    const auto& params = request.at("params").as_object();
    if (params.at("expression") == "detached")
      return std::vector<std::string>{Fake::error_frame(Fake::id_of(request), -32001, "Session not found")};
    return std::vector<std::string>{Fake::result_frame(
        Fake::id_of(request), json::object{{"result", json::object{{"type", "number"}, {"value", 2}}}})};
  });
  fake.reply_result("Page.addScriptToEvaluateOnNewDocument", json::object{{"identifier", "7"}});
  CdpManager manager = connected_manager();
  ASSERT_TRUE(run(manager.cdp_attach_to_target("T1")).ok());

  auto value = run(manager.cdp_evaluate("T1", "1+1"));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(sorn::json::to_text(*value), R"({"result":{"type":"number","value":2}})");
  // Every evaluate asks for returnByValue.
  EXPECT_EQ(sorn::json::to_text(last("Runtime.evaluate").at("params")), R"({"expression":"1+1","returnByValue":true})");

  // A negative context id such as -1 is passed through verbatim.
  auto in_context = run(manager.cdp_evaluate_in_context("T1", "x", -1));
  ASSERT_TRUE(in_context.ok());
  EXPECT_EQ(sorn::json::to_text(last("Runtime.evaluate").at("params")),
            R"({"contextId":-1,"expression":"x","returnByValue":true})");
  // A nullopt context leaves the contextId member out.
  ASSERT_TRUE(run(manager.evaluate_in_target("T1", "y", std::nullopt)).ok());
  EXPECT_FALSE(last("Runtime.evaluate").at("params").as_object().contains("contextId"));

  // An error reply to evaluate does not make the call fail: it succeeds with a JSON null.
  auto detached = run(manager.cdp_evaluate("T1", "detached"));
  ASSERT_TRUE(detached.ok());
  EXPECT_TRUE(detached->is_null());

  EXPECT_EQ(*run(manager.cdp_add_script_on_new_document("T1", "window.a=1")), "7");
  EXPECT_EQ(sorn::json::to_text(last("Page.addScriptToEvaluateOnNewDocument").at("params")), R"({"source":"window.a=1"})");
  fake.reply_result("Page.addScriptToEvaluateOnNewDocument", json::object{});
  // A reply without identifier yields an empty string rather than an error.
  EXPECT_EQ(*run(manager.cdp_add_script_on_new_document("T1", "s")), "");

  // Navigate reports ok even though the endpoint answered with an error.
  fake.reply_error("Page.navigate", -32000, "Cannot navigate");
  ASSERT_TRUE(run(manager.cdp_navigate("T1", "https://example.test/")).ok());
  EXPECT_EQ(sorn::json::to_text(last("Page.navigate").at("params")), R"({"url":"https://example.test/"})");
  ASSERT_TRUE(run(manager.cdp_enable_network("T1")).ok());
  EXPECT_EQ(last("Network.enable").at("sessionId"), "S1");
}

// The discovery call logs exactly two info lines under the request_manager target: the call with
// its argument, and the whole response including its error member. The call itself still succeeds.
TEST_F(Manager, DiscoveryLogsRequestAndWholeReplyEvenForAnErrorReply) {
  sorn_test::LogCapture logs("info");
  fake.reply_error("Target.setDiscoverTargets", -32000, "Not allowed");
  CdpManager manager = connected_manager();
  ASSERT_TRUE(run(manager.set_discover_targets(true)).ok());
  EXPECT_EQ(sorn::json::to_text(last("Target.setDiscoverTargets").at("params")), R"({"discover":true})");
  const auto lines = logs.messages("sorn_lib::cdp::request_manager");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[CdpManager] Target.setDiscoverTargets(discover: true)");
  EXPECT_EQ(lines[1],
            "[CdpManager] Target.setDiscoverTargets response: CdpResponse { id: 1, result: None, error: "
            "Some(CdpError { code: -32000, message: \"Not allowed\", data: None }) }");
}

// The fake never answers Browser.close. run() returning at all shows the call does not wait. The
// single frame is id 1 with the method and no params.
TEST_F(Manager, CloseBrowserDoesNotWaitForTheReply) {
  fake.stay_silent("Browser.close");
  CdpManager manager = connected_manager();
  run(manager.cdp_close_browser());
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));
  EXPECT_EQ(fake.frames().front(), R"({"id":1,"method":"Browser.close"})");
}

// The receiver can be taken only once. An unsolicited frame with a method and no id arrives as the
// CdpEvent alternative.
TEST_F(Manager, EventReceiverIsTakenOnceAndCarriesEvents) {
  CdpManager manager = connected_manager();
  auto events = run(manager.take_event_receiver());
  ASSERT_TRUE(events.has_value());
  EXPECT_FALSE(run(manager.take_event_receiver()).has_value());
  fake.send_text(R"({"method":"Target.targetCreated","params":{"targetInfo":{}}})");
  auto event = run(events->receive());
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(std::get<CdpEvent>(*event).method, "Target.targetCreated");
}

TEST_F(Manager, DisconnectWaitsForRequestsInFlightThenEndsEverything) {
  fake.reply_result("Target.attachToTarget", json::object{{"sessionId", "S1"}});
  fake.stay_silent("Slow");
  CdpManager manager = connected_manager();
  ASSERT_TRUE(run(manager.cdp_attach_to_target("T1")).ok());
  auto events = run(manager.take_event_receiver());

  // start() does not wait. Two frames means the attach (id 1) and Slow (id 2) are both out, so the
  // late reply below is addressed to id 2.
  auto slow = start(manager.send_to_browser("Slow"));
  ASSERT_TRUE(fake.wait_for_frames(2, kWait));
  auto disconnected = start(manager.disconnect());
  // The disconnect queues behind the request's read lock; give it the time to get there.
  std::this_thread::sleep_for(100ms);
  // The result for id 2 arrives after disconnect began, and the pending request still receives it
  // in full.
  fake.send_text(Fake::result_frame(2, json::object{{"late", true}}));
  auto reply = get(slow);
  ASSERT_TRUE(reply.ok()) << reply.error().debug();
  EXPECT_EQ(sorn::json::to_text(*reply->result), R"({"late":true})");
  get(disconnected);

  // Once disconnected, the client closes the socket, browser sends fail with connection_closed,
  // and the session cache is cleared, so T1 has no session again.
  EXPECT_TRUE(fake.wait_for_client_close(kWait));
  auto after = run(manager.send_to_browser("Page.enable"));
  EXPECT_EQ(after.error(), CdpClientError::connection_closed());
  auto target = run(manager.send_to_target("T1", "Page.enable"));
  EXPECT_EQ(target.error().display(), "Send failed: No session for target: T1");
  EXPECT_FALSE(run(events->receive()).has_value());  // the event queue closed with the connection
}

}  // namespace
}  // namespace sorn_lib::cdp::testing
