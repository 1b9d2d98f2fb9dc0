// The dispatcher's own work (targets, execution contexts), the HTTP capture
// and the stale-socket sync, against a fake DevTools endpoint where the
// browser is needed.
#include "capture_support.hpp"
#include "fixtures/fake_devtools.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/cdp/dispatch.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

namespace {

using namespace capture_test;
using sorn_lib::cdp::CdpEvent;
using ::testing::ElementsAre;

// Logger name under which the dispatcher's EventLoop lines are collected, so logs.messages(kLoop)
// returns only those lines.
constexpr const char* kLoop = "sorn_lib::cdp::event_loop";

// Every test starts with the page target that add_page registers; the tests treat it as target t1,
// reached through session s1, which is the session event() uses when no session is given.
class Dispatch : public CaptureTest {
 protected:
  void SetUp() override { add_page(handles); }
  // run drives the dispatch to completion, so the next assertion sees the state after the event
  // was fully handled.
  void dispatch(CdpEvent e) { run(sorn_lib::cdp::dispatch_cdp_event(std::move(e), handles)); }
  std::vector<sorn_lib::cdp_target::ExecutionContextInfo> contexts() {
    // A missing t1 yields an empty list instead of failing, so a test can still count contexts
    // after the target is gone.
    auto entry = run(handles.target_manager->get_target("t1"));
    return entry ? entry->contexts : std::vector<sorn_lib::cdp_target::ExecutionContextInfo>{};
  }
  // Connects a manager to the fake endpoint and puts it in the slot.
  void connect_fake() {
    // The coroutine lambda has no captures and takes the handles and port as parameters, so both
    // live in the coroutine frame rather than in a lambda object that is destroyed when the call
    // expression ends.
    run([](sorn_lib::cdp::EventHandles h, std::uint16_t port) -> asio::awaitable<void> {
      sorn_lib::cdp::ConnectionOptions options;
      // Limits how long a command sent to the fake endpoint waits for its reply.
      options.reply_timeout = 5s;
      sorn_lib::cdp::CdpManager manager(co_await asio::this_coro::executor, port, options);
      auto connected = co_await manager.connect();
      // A failed connect throws, so the test fails with the connection error's text instead of
      // going on without a manager.
      if (!connected) throw std::runtime_error(connected.error().display());
      *(co_await h.cdp_manager->write()) = manager;
    }(handles, fake.port()));
  }

  // Built fresh for each test, so registries and pending requests never carry over between tests.
  sorn_lib::cdp::EventHandles handles = make_handles();
  // The fake's port is what connect_fake hands to the manager; tests script its replies and read
  // back the requests it received.
  sorn_test::FakeDevTools fake;
};

// The first event for an id wins: a later event with the same id is logged but not stored again.
// Missing fields take defaults, and events from an unknown session are neither stored nor logged.
TEST_F(Dispatch, ExecutionContextsAreRecordedOncePerIdWithTheirDefaults) {
  sorn_test::LogCapture logs("info");
  dispatch(event("Runtime.executionContextCreated",
                 R"({"context":{"id":5,"origin":"http://h","auxData":{"frameId":"F1","isDefault":true}}})"));
  dispatch(event("Runtime.executionContextCreated",
                 R"({"context":{"id":5,"origin":"http://other","auxData":{"frameId":"F9","isDefault":false}}})"));
  // With no auxData and no origin, the stored defaults are an empty frame, an empty origin and
  // isDefault true.
  dispatch(event("Runtime.executionContextCreated", R"({"context":{"id":6}})"));
  // A string id ends up as id 0 in both the record and the log, while isDefault false is still
  // taken from auxData.
  dispatch(event("Runtime.executionContextCreated", R"({"context":{"id":"7","auxData":{"isDefault":false}}})"));
  // This session maps to no target, so nothing is stored and no line is logged; the expected log
  // therefore has four lines for five events.
  dispatch(event("Runtime.executionContextCreated", R"({"context":{"id":8}})", "unknown-session"));

  const auto recorded = contexts();
  // Three records: id 5, id 6, and the 0 that came from the string id.
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0], (sorn_lib::cdp_target::ExecutionContextInfo{5, "F1", "http://h", true}));
  EXPECT_EQ(recorded[1], (sorn_lib::cdp_target::ExecutionContextInfo{6, "", "", true}));
  EXPECT_EQ(recorded[2], (sorn_lib::cdp_target::ExecutionContextInfo{0, "", "", false}));
  EXPECT_THAT(logs.messages(kLoop),
              ElementsAre("[EventLoop] ExecutionContext created: target=t1 ctx=5 frame=F1 default=true origin=http://h",
                          "[EventLoop] ExecutionContext created: target=t1 ctx=5 frame=F9 default=false origin=http://other",
                          "[EventLoop] ExecutionContext created: target=t1 ctx=6 frame= default=true origin=",
                          "[EventLoop] ExecutionContext created: target=t1 ctx=0 frame= default=false origin="));

  // Removes only id 6, which leaves 5 and 0.
  dispatch(event("Runtime.executionContextDestroyed", R"({"executionContextId":6})"));
  EXPECT_EQ(contexts().size(), 2u);
}

// A clear empties t1's context list and removes only t1's socket instances. A second clear still
// logs the EventLoop line but removes nothing more.
TEST_F(Dispatch, ClearedContextsForgetTheTargetsSockets) {
  auto registry = handles.ws_handler->instance_manager();
  run([](auto r) -> asio::awaitable<void> {
    // r1 belongs to the page target t1, and r2 belongs to t2, which the clear must leave alone.
    co_await r->register_ws_instance("r1", "t1", "wss://h/game", "game");
    co_await r->register_ws_instance("r2", "t2", "wss://h/game", "game");
  }(registry));
  dispatch(event("Runtime.executionContextCreated", R"({"context":{"id":5}})"));
  // Capture starts after the setup dispatch, so the counts below cover only the two clears.
  sorn_test::LogCapture logs("info");
  dispatch(event("Runtime.executionContextsCleared", "{}"));
  // Repeated clear: the removal line is expected once and the EventLoop line twice, as checked
  // below.
  dispatch(event("Runtime.executionContextsCleared", "{}"));
  EXPECT_TRUE(contexts().empty());
  EXPECT_FALSE(run(registry->get_ws_instance("r1")));
  EXPECT_TRUE(run(registry->get_ws_instance("r2")));
  // The counts in the message are what the clear leaves: one instance removed (r1), one remaining
  // (r2).
  EXPECT_EQ(logs.count("[WsInstanceManager] Removed 1 instances for target t1, 1 remaining"), 1u);
  EXPECT_EQ(logs.count("[EventLoop] executionContextsCleared: WS instances removed for target t1"), 2u);
}

TEST_F(Dispatch, TargetEventsKeepTheRegistryAndTellTheFrontEnd) {
  sorn_test::LogCapture logs("info");
  // A nullopt session marks a browser-level event. The attach maps session s2 to target t2.
  dispatch(event("Target.attachedToTarget", R"({"sessionId":"s2","targetInfo":{"targetId":"t2"}})", std::nullopt));
  // A targetInfo without targetId creates no mapping for s3.
  dispatch(event("Target.attachedToTarget", R"({"sessionId":"s3","targetInfo":{}})", std::nullopt));
  EXPECT_EQ(run(handles.target_manager->get_target_id_by_session("s2")), "t2");
  EXPECT_FALSE(run(handles.target_manager->get_target_id_by_session("s3")));

  // Lacks title, url and attached: the parse failure is logged once and no target:info_changed is
  // emitted, but the [Target] lines are still written, with "-" for the URL.
  dispatch(event("Target.targetInfoChanged", R"({"targetInfo":{"targetId":"t1","type":"page"}})", std::nullopt));
  EXPECT_EQ(with_prefix(logs, "[EventLoop] Failed to parse targetInfo: ").size(), 1u);
  // A complete targetInfo updates t1's title and emits the one target:info_changed payload checked
  // below.
  dispatch(event("Target.targetInfoChanged",
                 R"({"targetInfo":{"targetId":"t1","type":"page","title":"New","url":"http://h/new","attached":true}})",
                 std::nullopt));
  EXPECT_EQ(run(handles.target_manager->get_target("t1"))->info.title, "New");

  // Without a targetId, the event is logged under [Target] but emits no target:destroyed.
  dispatch(event("Target.targetDestroyed", "{}", std::nullopt));
  // A detach writes no [Target] line. Only after this event and the crash below is t1 checked to
  // be absent from the registry.
  dispatch(event("Target.detachedFromTarget", R"({"targetId":"t1"})", std::nullopt));
  // The crash emits target:crashed with t1 and logs the id on its own [Target] line.
  dispatch(event("Target.targetCrashed", R"({"targetId":"t1"})", std::nullopt));
  EXPECT_FALSE(run(handles.target_manager->get_target("t1")));

  EXPECT_THAT(events->payloads("target:info_changed"),
              ElementsAre(R"({"target_id":"t1","target_type":"page","title":"New","url":"http://h/new"})"));
  EXPECT_TRUE(events->payloads("target:destroyed").empty());
  EXPECT_THAT(events->payloads("target:crashed"), ElementsAre(R"({"target_id":"t1"})"));
  EXPECT_THAT(with_prefix(logs, "[Target]"),
              ElementsAre("[Target] ★ Target.targetInfoChanged", "[Target]   t1 | page | -",
                          "[Target] ★ Target.targetInfoChanged", "[Target]   t1 | page | http://h/new",
                          "[Target] ★ Target.targetDestroyed", "[Target] ★ Target.targetCrashed", "[Target]   t1"));
}

// Only q1 matches the filtered URL: q2 differs by its .js suffix and q3 by its path. q1's body is
// fetched once from session s1 even though its loadingFinished arrives twice.
TEST_F(Dispatch, HttpBodiesOfFilteredRequestsReachTheStrategy) {
  connect_fake();
  // The body is plain text (base64Encoded false), and it is itself a JSON string that the strategy
  // parses.
  fake.reply_result("Network.getResponseBody", boost::json::parse(R"({"body":"{\"balance\":12}","base64Encoded":false})"));
  const std::string url = "https://h/api/wallet/balance?userId=7";
  dispatch(event("Network.requestWillBeSent", R"({"requestId":"q1","request":{"url":")" + url + R"("}})"));
  dispatch(event("Network.requestWillBeSent", R"({"requestId":"q2","request":{"url":"https://h/api/wallet/balance.js"}})"));
  dispatch(event("Network.requestWillBeSent", R"({"requestId":"q3","request":{"url":"https://h/other"}})"));
  dispatch(event("Network.responseReceived", R"({"requestId":"q1"})"));
  // The repeated q1 finish must not trigger a second body request; the request count below stays
  // at 1.
  for (const char* id : {"q1", "q1", "q2", "q3"})
    dispatch(event("Network.loadingFinished", std::string(R"({"requestId":")") + id + "\"}"));

  // The journal shows the strategy got the parser name, the full URL including its query, the json
  // kind and the decoded body.
  EXPECT_THAT(journal->lines(), ElementsAre("parse_http balance " + url + R"( json {"balance":12})"));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at("method"), "Network.getResponseBody");
  EXPECT_EQ(requests[0].at("sessionId"), "s1");
  // The body request asks only for q1, the single request that passed the filter.
  EXPECT_EQ(boost::json::serialize(requests[0].at("params")), R"({"requestId":"q1"})");
  const auto emitted = events->payloads("parse_result");
  ASSERT_EQ(emitted.size(), 1u);
  // The emitted result is marked with parser type http.
  EXPECT_EQ(boost::json::parse(emitted[0]).at("parser_type"), "http");
}

TEST_F(Dispatch, RequestsWithoutSessionOrThatFailedSendNoBodyRequest) {
  connect_fake();
  sorn_test::LogCapture logs("debug");
  const std::string url = "https://h/api/wallet/balance";
  // A request seen without a session cannot have its body fetched, so its finish only logs the
  // URL.
  dispatch(event("Network.requestWillBeSent", R"({"requestId":"q1","request":{"url":")" + url + R"("}})", std::nullopt));
  dispatch(event("Network.loadingFinished", R"({"requestId":"q1"})"));
  dispatch(event("Network.requestWillBeSent", R"({"requestId":"q2","request":{"url":")" + url + R"("}})"));
  // The failure drops q2, so the loadingFinished that follows sends no body request.
  dispatch(event("Network.loadingFailed", R"({"requestId":"q2"})"));
  dispatch(event("Network.loadingFinished", R"({"requestId":"q2"})"));
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(logs.count("[EventLoop] No session_id for request: " + url), 1u);
  // Neither request stays pending: q1 is gone after its finish and q2 after its failure.
  EXPECT_TRUE(run([](auto pending) -> asio::awaitable<bool> { co_return (co_await pending->read())->empty(); }(
      handles.pending_requests)));
}

// On each targetDestroyed the dispatcher asks the browser for its target list and drops socket
// instances whose target is not listed. An error reply skips that sync, and target:destroyed is
// emitted either way.
TEST_F(Dispatch, ATargetGoneClosesItsSocketsUnlessTheTargetListIsUnreadable) {
  connect_fake();
  auto registry = handles.ws_handler->instance_manager();
  run([](auto r) -> asio::awaitable<void> {
    co_await r->register_ws_instance("r1", "t1", "wss://h/game", "game");
    co_await r->register_ws_instance("r2", "t2", "wss://h/game", "game");
    // Both instances are marked connected, so count_connected_ws_instances shows whether the
    // failed sync removed anything.
    co_await r->mark_ws_connected("r1");
    co_await r->mark_ws_connected("r2");
  }(registry));

  sorn_test::LogCapture logs("info");
  // The getTargets error leaves both sockets in place.
  fake.reply_error("Target.getTargets", -32000, "busy");
  dispatch(event("Target.targetDestroyed", R"({"targetId":"t9"})", std::nullopt));
  EXPECT_EQ(run(registry->count_connected_ws_instances()), 2u);
  EXPECT_EQ(logs.count("[EventLoop] Target list unreadable, WS instance sync skipped"), 1u);

  // Two targets are listed, which matches the "2 Chrome targets" log. t2 is absent, so r2 goes,
  // while t1 keeps r1.
  fake.reply_result("Target.getTargets", boost::json::parse(R"({"targetInfos":[
      {"targetId":"t1","type":"page","title":"","url":"","attached":true},
      {"targetId":"w1","type":"service_worker","title":"","url":"","attached":false}]})"));
  dispatch(event("Target.targetDestroyed", R"({"targetId":"t2"})", std::nullopt));
  EXPECT_TRUE(run(registry->get_ws_instance("r1")));
  EXPECT_FALSE(run(registry->get_ws_instance("r2")));
  EXPECT_EQ(logs.count("[EventLoop] Syncing WS instances with 2 Chrome targets"), 1u);
  // Both destroyed ids are emitted in order, including t9 from the skipped sync.
  EXPECT_THAT(events->payloads("target:destroyed"), ElementsAre(R"({"target_id":"t9"})", R"({"target_id":"t2"})"));
}

}  // namespace
