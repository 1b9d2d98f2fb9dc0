/*
 * Drives handle_target_created against a FakeDevTools server that records every CDP request and
 * answers with canned replies, then checks the exact request order, the events in a
 * RecordingEventSink, the TargetManager entries and the event_loop log lines. answer_like_a_page
 * scripts a page holding two sockets; full_run is the request list of a complete attach, and
 * without() derives the shorter lists produced when a step yields no object id. AttachTest
 * connects a CdpManager to the fake and stores it in the shared slot that handle_target_created
 * reads; without that step the attach stops before any request is sent. Two further tests cover
 * target_info_from_event and count_index_properties on their own.
 */
#include "targets_test_support.hpp"

#include "common/json/writer.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "fixtures/fake_devtools.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/analyzer/websocket/page_scripts.hpp"
#include "sorn/src/cdp/attach.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <functional>

namespace sorn_lib::cdp {
namespace {

using namespace targets_testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
namespace json = boost::json;
namespace scripts = analyzer::websocket;
using Fake = sorn_test::FakeDevTools;

// Log target whose messages the tests compare.
constexpr const char* kEventLoop = "sorn_lib::cdp::event_loop";

// Top-level events like Target.targetCreated carry no session id.
CdpEvent target_created(json::value params) { return CdpEvent{"Target.targetCreated", std::move(params), std::nullopt}; }

CdpEvent target_created(const std::string& id, const std::string& type) {
  // attached is false and browserContextId is B1, so a stored entry can be checked against these
  // values.
  return target_created(json::object{
      {"targetInfo", json::object{{"targetId", id}, {"type", type}, {"title", "Lobby"}, {"url", "https://g.test/" + id},
                                  {"attached", false}, {"browserContextId", "B1"}}}});
}

// Answers a page with two sockets: prototype, array, two index properties.
void answer_like_a_page(Fake& fake) {
  // S1 is the session that every later request of the run must carry.
  fake.reply_result("Target.attachToTarget", json::object{{"sessionId", "S1"}});
  fake.reply_result("Page.addScriptToEvaluateOnNewDocument", json::object{{"identifier", "7"}});
  // Runtime.evaluate is answered by its expression: the prototype gets objectId PROTO, the search
  // script reports no additions, and every other script gets an INSTALLED status.
  fake.on("Runtime.evaluate", [](const json::object& request) {
    const auto& expression = request.at("params").at("expression").as_string();
    json::value result = json::parse(R"({"result":{"type":"object","value":{"status":"INSTALLED"}}})");
    if (expression == "WebSocket.prototype") result = json::parse(R"({"result":{"type":"object","objectId":"PROTO"}})");
    if (expression == scripts::SEARCH_WEBSOCKET_SCRIPT) {
      result = json::parse(R"({"result":{"type":"object","value":{"added":0,"scanResults":[]}}})");
    }
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), result)};
  });
  fake.reply_result("Runtime.queryObjects", json::parse(R"({"objects":{"type":"object","objectId":"ARR"}})"));
  // Two index names ("0" and "1") beside "length" and "__proto__", so count_index_properties
  // yields 2 here.
  fake.reply_result("Runtime.getProperties",
                    json::parse(R"({"result":[{"name":"0"},{"name":"1"},{"name":"length"},{"name":"__proto__"}]})"));
  fake.reply_result("Runtime.callFunctionOn", json::parse(R"({"result":{"type":"object","value":{"added":2,"total":2}}})"));
}

// method, params (as sorted JSON text, "" for none), session.
std::vector<std::string> request_lines(const std::vector<json::object>& requests) {
  std::vector<std::string> lines;
  // Requests sent without a session, such as Target.attachToTarget, get no "@" suffix.
  for (const auto& request : requests) {
    std::string line(request.at("method").as_string());
    if (auto params = request.if_contains("params")) line.append(" ").append(sorn::json::to_text(*params));
    if (auto session = request.if_contains("sessionId")) line.append(" @").append(session->as_string());
    lines.push_back(line);
  }
  return lines;
}

// Wraps the script as a JSON string so params_text serializes it exactly as the request recorded
// it.
json::value text(const std::string& script) { return json::string(script); }

std::string params_text(std::initializer_list<std::pair<const char*, json::value>> members) {
  // A key given twice keeps its last value.
  json::object object;
  for (const auto& [key, value] : members) object[key] = value;
  return sorn::json::to_text(object);
}

// The twelve requests of a full run on target T1, session S1.
std::vector<std::string> full_run() {
  // Indexes count from 0: 7 is queryObjects, 8 getProperties, 9 callFunctionOn; Network.enable
  // comes last of all.
  return {
      "Target.attachToTarget " + params_text({{"flatten", true}, {"targetId", "T1"}}),
      "Runtime.enable @S1",
      "Page.addScriptToEvaluateOnNewDocument " + params_text({{"source", text(scripts::WS_INTERCEPTOR_SCRIPT)}}) + " @S1",
      "Page.enable @S1",
      "Runtime.evaluate " + params_text({{"expression", text(scripts::WS_PATTERNS_SCRIPT)}, {"returnByValue", true}}) + " @S1",
      "Runtime.evaluate " + params_text({{"expression", text(scripts::WS_INTERCEPTOR_SCRIPT)}, {"returnByValue", true}}) + " @S1",
      "Runtime.evaluate " + params_text({{"expression", "WebSocket.prototype"}}) + " @S1",
      "Runtime.queryObjects " + params_text({{"prototypeObjectId", "PROTO"}}) + " @S1",
      "Runtime.getProperties " + params_text({{"objectId", "ARR"}}) + " @S1",
      "Runtime.callFunctionOn " +
          params_text({{"functionDeclaration", text(scripts::EXPOSE_WS_FUNCTION)}, {"objectId", "ARR"}, {"returnByValue", true}}) +
          " @S1",
      "Runtime.evaluate " + params_text({{"expression", text(scripts::SEARCH_WEBSOCKET_SCRIPT)}, {"returnByValue", true}}) +
          " @S1",
      "Network.enable @S1",
  };
}

// Drops the entries at the given 0-based indexes, e.g. without(full, {7, 8, 9}) leaves nine
// requests; indexes past the end are ignored.
std::vector<std::string> without(std::vector<std::string> lines, std::initializer_list<std::size_t> indexes) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (std::find(indexes.begin(), indexes.end(), i) == indexes.end()) kept.push_back(lines[i]);
  }
  return kept;
}

class AttachTest : public ::testing::Test {
 protected:
  // reply_timeout bounds how long each request waits for the fake to answer.
  void connect(std::chrono::milliseconds reply_timeout = kWait) {
    ConnectionOptions options;
    options.reply_timeout = reply_timeout;
    CdpManager manager(runtime.executor(), fake.port(), options);
    auto connected = runtime.block_on(manager.connect());
    ASSERT_TRUE(connected.ok()) << connected.error().display();
    // handle_target_created finds the manager through the slot, so storing it is what lets
    // attaching start.
    runtime.block_on(store(slot, std::move(manager)));
  }

  // Runs the handler to completion on the runtime, so every request and log line exists when it
  // returns.
  void handle(CdpEvent event) { runtime.block_on(handle_target_created(events, std::move(event), slot, targets)); }

  std::vector<std::string> log() const { return logs.messages(kEventLoop); }

  // Takes the slot's write lock, so a handler reading the slot cannot see it half-replaced.
  static boost::asio::awaitable<void> store(SharedCdpManagerSlot slot, CdpManager manager) {
    auto guard = co_await slot->write();
    *guard = std::move(manager);
  }

  // Debug level, since several expected lines are only logged below info.
  sorn_test::LogCapture logs{"debug"};
  sorn::async::Runtime runtime{2};
  Fake fake;
  std::shared_ptr<sorn::shell::RecordingEventSink> events = std::make_shared<sorn::shell::RecordingEventSink>();
  SharedCdpManagerSlot slot = make_cdp_manager_slot(runtime.executor());
  std::shared_ptr<cdp_target::TargetManager> targets = std::make_shared<cdp_target::TargetManager>(runtime.executor());
};

TEST_F(AttachTest, PageIsStoredAnnouncedAttachedAndPrepared) {
  answer_like_a_page(fake);
  connect();
  // Only "created" and "attached" are recorded, and in that order.
  handle(target_created("T1", "page"));

  EXPECT_THAT(request_lines(fake.requests()), ElementsAreArray(full_run()));
  const auto records = events->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].event, "target:created");
  EXPECT_EQ(records[0].payload, R"({"target_id":"T1","target_type":"page","url":"https://g.test/T1"})");
  EXPECT_EQ(records[1].event, "target:attached");
  EXPECT_EQ(records[1].payload, R"({"target_id":"T1","session_id":"S1"})");

  auto entry = runtime.block_on(targets->get_target("T1"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->session_id, "S1");
  EXPECT_EQ(entry->info.browser_context_id, "B1");
  EXPECT_EQ(runtime.block_on(targets->get_target_id_by_session("S1")), "T1");

  EXPECT_THAT(log(), ElementsAre("[EventLoop] Target created: T1 (page) - https://g.test/T1",
                                 "[EventLoop] Attached to target T1 with session S1",
                                 "[EventLoop] Step 1: Runtime.enable done for T1",
                                 "[EventLoop] Step 2: Early interceptor installed for T1 (id: 7)",
                                 "[EventLoop] Step 3: Page.enable done for T1",
                                 "[EventLoop] Step 4a: Pattern injection done for T1",
                                 "[EventLoop] Step 4b: Immediate interceptor done for T1",
                                 "[EventLoop] Step 5-1: WebSocket.prototype objectId: PROTO",
                                 "[EventLoop] Step 5-1: queryObjects result objectId: ARR",
                                 "[EventLoop] Step 5-1: Found 2 WebSocket instances",
                                 "[EventLoop] Step 5-1: Exposed 2 WebSocket(s) to __wsRegistry",
                                 "[EventLoop] Step 5-2: SearchWebsocket found no new WebSockets",
                                 "[EventLoop] Step 6: Network.enable done for T1"));

  // Announced again, not attached again.
  handle(target_created("T1", "page"));
  // Twelve requests still: the second announcement re-emits target:created but sends nothing new.
  EXPECT_EQ(fake.requests().size(), 12u);
  EXPECT_EQ(events->payloads("target:created").size(), 2u);
  EXPECT_THAT(log(), Contains("[EventLoop] Target already attached: T1"));
}

TEST_F(AttachTest, StepFailuresAndMissingIdsShapeTheRun) {
  struct Case {
    const char* name;
    std::function<void(Fake&)> change;
    std::vector<std::string> requests;
    std::vector<std::string> lines;  // each must be logged
  };
  // Some cases below still send all twelve requests: a timed-out or failing step does not stop the
  // run.
  const auto full = full_run();
  const std::vector<Case> cases{
      {"runtime enable times out",
       [](Fake& f) { f.stay_silent("Runtime.enable"); },
       full,
       {"[EventLoop] Step 1: Runtime.enable for T1: Timeout", "[EventLoop] Step 6: Network.enable done for T1"}},
      {"no sockets in the page",
       [](Fake& f) { f.reply_result("Runtime.getProperties", json::parse(R"({"result":[{"name":"length"}]})")); },
       without(full, {9}),
       {"[EventLoop] Step 5-1: Found 0 WebSocket instances", "[EventLoop] Step 5-2: SearchWebsocket found no new WebSockets",
        "[EventLoop] Step 6: Network.enable done for T1"}},
      {"getProperties fails, the exposure is still tried",
       [](Fake& f) { f.stay_silent("Runtime.getProperties"); },
       full,
       {"[EventLoop] Step 5-1: getProperties failed: Timeout", "[EventLoop] Step 5-1: Exposed 2 WebSocket(s) to __wsRegistry"}},
      {"prototype evaluate answers a DevTools error",
       [](Fake& f) {
         // Every Runtime.evaluate now gets an error, so no PROTO id exists and queryObjects,
         // getProperties and the exposure (7, 8, 9) are not sent.
         f.on("Runtime.evaluate", [](const json::object& request) {
           return std::vector<std::string>{Fake::error_frame(Fake::id_of(request), -32000, "no")};
         });
       },
       without(full, {7, 8, 9}),
       {"[EventLoop] Step 5-1: No prototype objectId found", "[EventLoop] Step 4a: Pattern injection done for T1",
        "[EventLoop] Step 5-2: SearchWebsocket found no new WebSockets"}},
      {"queryObjects without an array",
       [](Fake& f) { f.reply_result("Runtime.queryObjects", json::object{}); },
       without(full, {8, 9}),
       {"[EventLoop] Step 5-1: WebSocket.prototype objectId: PROTO"}},
      {"exposure count not an integer, search finds three",
       [](Fake& f) {
         // An "added" given as a string is logged as 0 exposed.
         f.reply_result("Runtime.callFunctionOn", json::parse(R"({"result":{"type":"object","value":{"added":"2"}}})"));
         f.on("Runtime.evaluate", [](const json::object& request) {
           const auto& expression = request.at("params").at("expression").as_string();
           // Here the search script reports 3 added, which gives the "added 3 WS" line.
           json::value result = json::parse(R"({"result":{"type":"object","value":{"added":3}}})");
           if (expression == "WebSocket.prototype") result = json::parse(R"({"result":{"objectId":"PROTO"}})");
           return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), result)};
         });
       },
       full,
       {"[EventLoop] Step 5-1: Exposed 0 WebSocket(s) to __wsRegistry",
        "[EventLoop] Step 5-2: SearchWebsocket added 3 WS to __wsRegistry"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fake per case keeps each recorded request list to that case alone.
    Fake fake;
    answer_like_a_page(fake);
    c.change(fake);
    ConnectionOptions options;
    options.reply_timeout = 300ms;  // only the silent cases wait for it
    CdpManager manager(runtime.executor(), fake.port(), options);
    ASSERT_TRUE(runtime.block_on(manager.connect()).ok());
    runtime.block_on(store(slot, std::move(manager)));
    // A capture per case, so earlier cases' lines cannot satisfy Contains.
    sorn_test::LogCapture case_logs{"debug"};
    handle(target_created("T1", "page"));
    EXPECT_THAT(request_lines(fake.requests()), ElementsAreArray(c.requests));
    const auto lines = case_logs.messages(kEventLoop);
    for (const auto& line : c.lines) EXPECT_THAT(lines, Contains(line));
    // Clearing the targets stops the next case's T1 from being seen as already attached.
    runtime.block_on(targets->clear());
  }
}

TEST_F(AttachTest, FramesGetTheSameRunAndOtherTypesAreOnlyAnnounced) {
  answer_like_a_page(fake);
  connect();
  // Type matching is case-sensitive: "Page" is skipped like the workers, yet each is still stored
  // and announced.
  for (const char* type : {"service_worker", "Page", "worker"}) handle(target_created(std::string("X-") + type, type));
  EXPECT_THAT(fake.requests(), IsEmpty());
  EXPECT_EQ(events->payloads("target:created").size(), 3u);
  EXPECT_THAT(log(), Contains("[EventLoop] Skipping attach for type: service_worker (url: https://g.test/X-service_worker)"));
  EXPECT_TRUE(runtime.block_on(targets->get_target("X-service_worker")));

  // An iframe target goes through the same full run as a page.
  handle(target_created("T1", "iframe"));
  EXPECT_THAT(request_lines(fake.requests()), ElementsAreArray(full_run()));
  EXPECT_EQ(events->payloads("target:attached").size(), 1u);
}

TEST_F(AttachTest, NoManagerOrFailedAttachLeavesTheTargetUnattached) {
  // The slot is still empty here: the target is announced, but nothing is attached.
  handle(target_created("T1", "page"));
  EXPECT_THAT(log(), Contains("[EventLoop] CDP manager not available for attach"));
  EXPECT_EQ(events->payloads("target:created").size(), 1u);

  // A reply without sessionId fails the attach; the target stays stored with no session_id.
  fake.reply_result("Target.attachToTarget", json::object{});  // no sessionId
  connect();
  handle(target_created("T1", "page"));
  EXPECT_THAT(log(), Contains("[EventLoop] Failed to attach to target T1: Send failed: No sessionId in response"));
  EXPECT_THAT(events->payloads("target:attached"), IsEmpty());
  auto entry = runtime.block_on(targets->get_target("T1"));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->session_id);

  // Without a session the next announcement tries again.
  answer_like_a_page(fake);
  // The retry now gets a session, so exactly one target:attached is recorded.
  handle(target_created("T1", "page"));
  EXPECT_EQ(events->payloads("target:attached").size(), 1u);
}

TEST_F(AttachTest, MalformedEventsAreIgnoredSilently) {
  connect();
  // Null params, no targetInfo, a missing, empty or non-string targetId, or a targetInfo that is
  // not an object.
  for (const char* params : {R"(null)", R"({})", R"({"targetInfo":{"type":"page"}})",
                             R"({"targetInfo":{"targetId":"","type":"page"}})", R"({"targetInfo":{"targetId":5,"type":"page"}})",
                             R"({"targetInfo":"T1"})"}) {
    auto value = json::parse(params);
    // The null case sends an event whose params are absent rather than a JSON null.
    handle(value.is_null() ? CdpEvent{"Target.targetCreated", std::nullopt, std::nullopt} : target_created(value));
  }
  // None of these leaves a trace: no event, log line, request or stored target.
  EXPECT_THAT(events->records(), IsEmpty());
  EXPECT_THAT(log(), IsEmpty());
  EXPECT_THAT(fake.requests(), IsEmpty());
  EXPECT_TRUE(runtime.block_on(targets->get_all_targets()).empty());
}

TEST(TargetInfoFromEvent, ReadsFieldByFieldWithFallbacks) {
  const auto typed = json::parse(R"({"targetId":"T","type":"page","title":"x","url":"u","attached":true,)"
                                 R"("openerId":"O","browserContextId":"B","extra":1})");
  // Unknown members such as "extra" are ignored.
  EXPECT_EQ(target_info_from_event(typed.as_object()), (TargetInfo{"T", "page", "x", "u", true, "O", "B"}));
  const auto mistyped = json::parse(R"({"targetId":"T","type":5,"title":null,"attached":"yes","openerId":1})");
  // Fields with the wrong type fall back to "", false or nullopt, while the string targetId is
  // still read.
  EXPECT_EQ(target_info_from_event(mistyped.as_object()), (TargetInfo{"T", "", "", "", false, std::nullopt, std::nullopt}));
}

TEST(CountIndexProperties, CountsUnsignedDecimalNamesOnly) {
  // A null pointer or a value that is not an array gives nullopt, not 0.
  EXPECT_EQ(count_index_properties(nullptr), std::nullopt);
  const json::value not_array = json::object{};
  EXPECT_EQ(count_index_properties(&not_array), std::nullopt);
  struct Case {
    const char* names;
    std::uint64_t expected;
  };
  const std::vector<Case> cases{
      {R"([])", 0},
      {R"([{"name":"0"},{"name":"12"},{"name":"+3"},{"name":"007"}])", 4},
      {R"([{"name":"18446744073709551615"},{"name":"18446744073709551616"}])", 1},
      {R"([{"name":""},{"name":"+"},{"name":"-"},{"name":"-1"},{"name":"++1"},{"name":"1a"},{"name":" 1"},{"name":"length"}])", 0},
      {R"([{"name":1},{"value":"2"},"3",{"name":"4"}])", 1},
  };
  for (const auto& c : cases) {
    const auto value = json::parse(c.names);
    EXPECT_EQ(count_index_properties(&value), c.expected) << c.names;
  }
}

}  // namespace
}  // namespace sorn_lib::cdp
