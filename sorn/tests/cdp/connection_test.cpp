/*
 * Exercises CdpConnection against a scripted fake DevTools endpoint supplied by the DevToolsTest
 * fixture. The tests cover the wire format of requests and their numbering, routing replies by id,
 * reply timeouts, the bound on a message's size, the capacity of the event queue and the event
 * tap, and what waiting callers and the log see when the link ends in any of several ways. The
 * fixture's run waits for a coroutine's result, while start launches one that get later collects,
 * so a test can act on the fake while a command is still pending.
 */
#include "cdp_test_support.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <thread>

namespace sorn_lib::cdp::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace json = boost::json;

// The log target of the connection's own lines; tests compare only lines captured under it, so
// lines from the fake or the fixture do not interfere.
constexpr const char* kConnection = "sorn_lib::cdp::connection";

// Unwraps a command's result into its reply and throws with the error's debug text when there is
// none, so a failed command fails the test with a readable message instead of dereferencing an
// error.
const CdpResponse& reply_of(const CdpResult<CdpResponse>& result) {
  if (!result.ok()) throw std::runtime_error("expected a reply, got " + result.error().debug());
  return *result;
}

using Fake = sorn_test::FakeDevTools;

// An event frame with a fixed one-member params object, for tests where only the method name
// matters.
std::string event_frame(std::string_view method) { return Fake::event_frame(method, json::object{{"n", 1}}); }

using Connection = DevToolsTest;

// Ids count from 1 across both send forms: the no-wait Browser.close takes id 2, so the next
// awaited command gets 3. Params keys are written sorted ("a" before "b"), and sessionId follows
// params. On the HTTP side there are exactly two requests: a plain GET of /json/version, then the
// upgrade to the debugger path. Both carry a loopback Host header with the fake's port and no
// Origin header.
TEST_F(Connection, SendsLoopbackHostAndNoOriginAndNumbersRequestsFromOne) {
  CdpConnection connection = connect();
  auto first = run(connection.send_command("Target.getTargets", std::nullopt, std::nullopt));
  EXPECT_EQ(reply_of(first).id, 1u);
  run(connection.send_command_no_wait("Browser.close", std::nullopt));
  auto third = run(connection.send_command("Runtime.enable", json::object{{"b", 1}, {"a", 2}}, "S1"));
  EXPECT_EQ(reply_of(third).id, 3u);

  ASSERT_TRUE(fake.wait_for_frames(3, kWait));
  EXPECT_THAT(fake.frames(), ElementsAre(R"({"id":1,"method":"Target.getTargets"})",
                                         R"({"id":2,"method":"Browser.close"})",
                                         R"({"id":3,"method":"Runtime.enable","params":{"a":2,"b":1},"sessionId":"S1"})"));

  const std::string host = "127.0.0.1:" + std::to_string(fake.port());
  const auto http = fake.http_requests();
  ASSERT_EQ(http.size(), 2u);
  EXPECT_EQ(http[0].target, "/json/version");
  EXPECT_FALSE(http[0].upgrade);
  EXPECT_EQ(http[1].target, "/devtools/browser/fake");
  EXPECT_TRUE(http[1].upgrade);
  for (const auto& request : http) {
    EXPECT_EQ(request.host, host);
    EXPECT_FALSE(request.has_origin);
  }
}

// Both commands are left unanswered so that the test decides the reply order. The second is
// answered first, and an id that matches no request is ignored, yet each caller still gets its own
// reply.
TEST_F(Connection, RepliesReachTheirOwnCallersInAnyOrder) {
  fake.stay_silent("First");
  fake.stay_silent("Second");
  CdpConnection connection = connect();
  auto first = start(connection.send_command("First", std::nullopt, std::nullopt));
  auto second = start(connection.send_command("Second", std::nullopt, std::nullopt));
  const auto first_request = fake.wait_for_request("First", kWait);
  const auto second_request = fake.wait_for_request("Second", kWait);
  ASSERT_TRUE(first_request && second_request);
  // The ids are read from the frames the fake received instead of being assumed, because the two
  // sends run concurrently and either may take id 1.
  const std::uint64_t first_id = Fake::id_of(*first_request), second_id = Fake::id_of(*second_request);

  fake.send_text(Fake::result_frame(999, json::object{}));  // never sent: dropped
  fake.send_text(Fake::result_frame(second_id, json::object{{"who", "second"}}));
  fake.send_text(Fake::error_frame(first_id, -32601, "'First' wasn't found"));

  auto second_reply = get(second);
  EXPECT_EQ(reply_of(second_reply).id, second_id);
  EXPECT_EQ(sorn::json::to_text(*reply_of(second_reply).result), R"({"who":"second"})");
  // A reply with an error object is a reply, not a failure.
  auto first_reply = get(first);
  ASSERT_EQ(reply_of(first_reply).id, first_id);
  EXPECT_FALSE(reply_of(first_reply).result.has_value());
  ASSERT_TRUE(reply_of(first_reply).error.has_value());
  EXPECT_EQ(reply_of(first_reply).error->code, -32601);
}

// With a 200 ms reply timeout the unanswered Slow command fails with "Request timeout". The late
// reply for id 1 must then be discarded without any captured connection line, and the next command
// gets id 2, so a timed-out id is not handed out again.
TEST_F(Connection, TimesOutAndDiscardsTheLateReply) {
  sorn_test::LogCapture logs;
  fake.stay_silent("Slow");
  auto options = short_options();
  options.reply_timeout = 200ms;
  CdpConnection connection = connect(options);

  auto timed_out = run(connection.send_command("Slow", std::nullopt, std::nullopt));
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error().display(), "Request timeout");

  // The late reply for the timed-out request with id 1.
  fake.send_text(Fake::result_frame(1, json::object{}));
  auto next = run(connection.send_command("Page.enable", std::nullopt, std::nullopt));
  EXPECT_EQ(reply_of(next).id, 2u);
  EXPECT_TRUE(logs.messages(kConnection).empty());
}

// Binary frames go through the same routing as text frames. The first binary frame is dropped, so
// only the second one answers the pending id 1.
TEST_F(Connection, BinaryFramesAreRoutedLikeTextUnlessNotUtf8) {
  fake.stay_silent("Wait");
  CdpConnection connection = connect();
  auto pending = start(connection.send_command("Wait", std::nullopt, std::nullopt));
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));
  fake.send_binary("{\"id\":1,\"result\":{\"v\":\"\xff\xfe\"}}");  // not UTF-8: dropped
  fake.send_binary(R"({"id":1,"result":{"v":"ok"}})");
  auto reply = get(pending);
  EXPECT_EQ(sorn::json::to_text(*reply_of(reply).result), R"({"v":"ok"})");
}

// Frames that are no DevTools message are skipped; the connection goes on.
TEST_F(Connection, GarbageFramesAreSkippedAndRepliesStillArrive) {
  fake.stay_silent("Wait");
  CdpConnection connection = connect();
  auto pending = start(connection.send_command("Wait", std::nullopt, std::nullopt));
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));
  // The frames are non-JSON, empty, a non-object, a string id, a negative id, a non-string method,
  // truncated JSON, control bytes, an empty object and null. None of them may end the read loop or
  // satisfy the pending request, which the well-formed frame after them answers.
  for (const std::string& garbage : std::vector<std::string>{"not json", "", "[1,2]", "{\"id\":\"1\"}", "{\"id\":-1,\"result\":{}}",
                              "{\"method\":5}", "{\"id\":1", std::string("\0\x01", 2), "{}", "null"})
    fake.send_text(garbage);
  fake.send_text(Fake::result_frame(1, json::object{{"after", "garbage"}}));
  EXPECT_EQ(sorn::json::to_text(*reply_of(get(pending)).result), R"({"after":"garbage"})");
}

// The body is 17 << 20 bytes (17 MiB), so it is above 16 MiB. The connection made by connect()
// with no options still accepts it, and the reply's body arrives at its full length.
TEST_F(Connection, CarriesRepliesLargerThanSixteenMebibytesUpToItsBound) {
  const std::string body(17u << 20, 'x');
  fake.reply_result("Network.getResponseBody", json::object{{"body", body}, {"base64Encoded", false}});
  CdpConnection connection = connect();
  auto reply = run(connection.send_command("Network.getResponseBody", json::object{{"requestId", "R"}}, "S"));
  const auto& result = reply_of(reply).result;
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->at("body").as_string().size(), body.size());
}

// A message over the bound is read and thrown away, not kept: one warn line
// with its size, a reply's caller hears of it at once, and the connection
// reads the next messages as if nothing happened.
TEST_F(Connection, AMessageOverTheBoundIsSkippedAndTheNextOneRead) {
  // The bound is 1 << 20 = 1048576 bytes. A pad of twice that size pushes both the event and the
  // reply over it, whatever their envelope adds.
  sorn_test::LogCapture logs("warn");
  const std::size_t bound = 1u << 20;
  const std::string big(2 * bound, 'x');
  fake.reply_result("Big", json::object{{"body", big}});
  auto options = short_options();
  options.read_message_max = bound;
  CdpConnection connection = connect(options);
  // The receiver is taken before any frame is sent, so the events that pass the bound can be read
  // back at the end.
  auto events = connection.take_event_receiver();

  const std::string huge_event = Fake::event_frame("Huge", json::object{{"pad", big}});
  fake.send_text(huge_event);
  fake.send_text(event_frame("After"));
  // Big's reply is over the bound, so its caller gets a serialization error at once instead of
  // waiting for a timeout.
  auto refused = run(connection.send_command("Big", std::nullopt, std::nullopt));
  // The size in the error text is that of the whole reply frame, id and envelope included, not
  // just the padded body.
  const std::size_t reply_size = Fake::result_frame(1, json::object{{"body", big}}).size();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), CdpClientError::serialization("reply of " + std::to_string(reply_size) +
                                                           " bytes is over the 1048576-byte bound"));
  // A message exactly at the bound is still read.
  const std::string at_bound = Fake::event_frame("AtBound", json::object{{"pad", ""}});
  // The pad is the bound minus the size of the same frame with an empty pad, so the frame sent
  // comes to exactly 1048576 bytes. For example, if the empty-pad frame were 40 bytes, the pad
  // would be 1048536 bytes.
  fake.send_text(Fake::event_frame("AtBound", json::object{{"pad", std::string(bound - at_bound.size(), 'y')}}));
  auto next = run(connection.send_command("Page.enable", std::nullopt, std::nullopt));
  // Page.enable gets id 2 because Big used id 1. Its reply comes after AtBound, so AtBound has
  // been routed by the time it returns.
  EXPECT_EQ(reply_of(next).id, 2u);

  std::vector<std::string> queued;
  while (auto message = events->try_receive()) queued.push_back(std::get<CdpEvent>(*message).method);
  EXPECT_THAT(queued, ElementsAre("After", "AtBound"));
  auto skipped = [](std::size_t size) {
    return "[Connection] Skipped a message of " + std::to_string(size) + " bytes (over the 1048576-byte bound)";
  };
  // There is exactly one warn line per skipped message, each with that message's full size, in
  // arrival order: first the event, then the reply.
  EXPECT_THAT(logs.messages(kConnection), ElementsAre(skipped(huge_event.size()), skipped(reply_size)));
}

// Exactly kEventQueueCapacity events fill the queue, with a reply slipped in halfway. One more
// text event overflows and produces the only warn line, and a binary one overflows silently.
// Replies keep reaching their callers while the queue is full.
TEST_F(Connection, FullEventQueueDropsWithOneWarningAndStillDeliversReplies) {
  sorn_test::LogCapture logs("warn");
  fake.stay_silent("Middle");
  CdpConnection connection = connect();
  auto middle = start(connection.send_command("Middle", std::nullopt, std::nullopt));
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));
  // No receiver has been taken yet, and nothing drains the queue while these frames arrive.
  for (std::size_t i = 0; i < kEventQueueCapacity / 2; ++i) fake.send_text(event_frame("Network.dataReceived"));
  fake.send_text(Fake::result_frame(1, json::object{{"in", "between"}}));
  for (std::size_t i = kEventQueueCapacity / 2; i < kEventQueueCapacity; ++i)
    fake.send_text(event_frame("Network.dataReceived"));
  fake.send_text(event_frame("Overflow.text"));
  fake.send_binary(event_frame("Overflow.binary"));  // dropped without a line
  // This reply comes after every frame above, so they have all been routed.
  auto sync = run(connection.send_command("Sync", std::nullopt, std::nullopt));
  ASSERT_TRUE(sync.ok());

  EXPECT_EQ(sorn::json::to_text(*reply_of(get(middle)).result), R"({"in":"between"})");
  EXPECT_THAT(logs.messages(kConnection), ElementsAre("[Connection] Event channel full, dropping: Overflow.text"));
  // The first captured line is checked to be at warn level, not only to contain the right text.
  EXPECT_EQ(logs.lines().front().level, sorn::log::Level::warn);

  auto events = connection.take_event_receiver();
  ASSERT_TRUE(events.has_value());
  // The receiver is handed out once; a second take yields nothing.
  EXPECT_FALSE(connection.take_event_receiver().has_value());
  std::size_t queued = 0;
  while (auto message = events->try_receive()) {
    ASSERT_TRUE(std::holds_alternative<CdpEvent>(*message));
    EXPECT_EQ(std::get<CdpEvent>(*message).method, "Network.dataReceived");
    ++queued;
  }
  // The queue holds exactly the capacity, all Network.dataReceived, so the two overflow events
  // were the ones dropped.
  EXPECT_EQ(queued, kEventQueueCapacity);
}

TEST_F(Connection, FramesArrivingTogetherAreAllRoutedInOrder) {
  fake.stay_silent("Middle");
  CdpConnection connection = connect();
  auto middle = start(connection.send_command("Middle", std::nullopt, std::nullopt));
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));
  // Small frames, one past the WebSocket's own read buffer, one past the
  // connection's, and a reply among them: all in one TCP write.
  auto sized = [](std::size_t n, std::size_t size) {
    return Fake::event_frame("E" + std::to_string(n), json::object{{"pad", std::string(size, 'x')}});
  };
  std::vector<std::string> frames;
  std::vector<std::size_t> sizes = {1, 2000, 10, 70'000, 5};
  for (std::size_t i = 0; i < sizes.size(); ++i) frames.push_back(sized(i, sizes[i]));
  // The reply is inserted at index 2, so the list holds E0, E1, the reply, E2 and so on. Event
  // names keep counting 0 to 39 while 41 frames are sent.
  frames.insert(frames.begin() + 2, Fake::result_frame(1, json::object{{"in", "between"}}));
  // Events E5 to E39 carry a pad as long as their own index.
  for (std::size_t i = sizes.size(); i < 40; ++i) frames.push_back(sized(i, i));
  fake.send_texts_together(frames);
  // The Sync reply comes after all 41 frames, so once it returns every frame has been routed.
  auto sync = run(connection.send_command("Sync", std::nullopt, std::nullopt));
  ASSERT_TRUE(sync.ok());

  EXPECT_EQ(sorn::json::to_text(*reply_of(get(middle)).result), R"({"in":"between"})");
  auto events = connection.take_event_receiver();
  for (std::size_t i = 0; i < 40; ++i) {
    auto message = events->try_receive();
    ASSERT_TRUE(message.has_value()) << i;
    const auto& event = std::get<CdpEvent>(*message);
    EXPECT_EQ(event.method, "E" + std::to_string(i));
    // Checking each pad's length shows that no frame was split, merged or reordered across buffer
    // boundaries: the first five use the sizes list, the rest their index.
    EXPECT_EQ(event.params->at("pad").as_string().size(), i < sizes.size() ? sizes[i] : i);
  }
  EXPECT_FALSE(events->try_receive().has_value());
}

// The tap's handler receives a Frame event only while no earlier event is still unfinished. An
// event counts as unfinished while it is queued, and also after it is taken until dispatched() is
// called. Otherwise the Frame event waits in the queue behind it. A handler that returns false
// declines the event, which then goes to the queue.
TEST_F(Connection, TheTapTakesItsEventsOnlyWhileNothingQueuedIsUnfinished) {
  CdpConnection connection = connect();
  auto events = connection.take_event_receiver();
  ASSERT_TRUE(events.has_value());
  auto tapped = std::make_shared<std::vector<std::string>>();
  auto decline = std::make_shared<std::atomic<bool>>(false);
  EventTap tap;
  tap.method = "Frame";
  // The handler records the params text and returns true, which keeps the event out of the queue.
  // Once decline is set it returns false without recording.
  tap.handle = [tapped, decline](CdpEvent& event) -> asio::awaitable<bool> {
    if (*decline) co_return false;
    tapped->push_back(event.params ? sorn::json::to_text(*event.params) : "");
    co_return true;
  };
  events->set_tap(std::move(tap));
  auto frame = [](int n) { return Fake::event_frame("Frame", json::object{{"n", n}}); };
  auto sync = [&] { ASSERT_TRUE(run(connection.send_command("Sync", std::nullopt, std::nullopt)).ok()); };
  auto next_method = [&] {
    auto message = events->try_receive();
    return message ? std::get<CdpEvent>(*message).method + (std::get<CdpEvent>(*message).params
                                                                 ? sorn::json::to_text(*std::get<CdpEvent>(*message).params)
                                                                 : "")
                   : std::string("<none>");
  };

  // Frame 1 arrives with an empty queue and goes to the tap; Other is queued.
  fake.send_texts_together({frame(1), event_frame("Other"), frame(2)});
  sync();
  // Frame 2 came while Other waited in the queue: it waits behind it.
  EXPECT_EQ(next_method(), R"(Other{"n":1})");
  fake.send_text(frame(3));  // Other taken but not yet dispatched
  sync();
  EXPECT_EQ(next_method(), R"(Frame{"n":2})");
  EXPECT_EQ(next_method(), R"(Frame{"n":3})");
  // The three calls mark Other, Frame 2 and Frame 3 as dispatched. Nothing unfinished is left, so
  // frame 4 goes to the tap.
  for (int i = 0; i < 3; ++i) events->dispatched();
  fake.send_text(frame(4));
  sync();
  *decline = true;
  fake.send_text(frame(5));
  sync();
  EXPECT_EQ(next_method(), R"(Frame{"n":5})");  // declined, so queued
  EXPECT_EQ(next_method(), "<none>");
  // Only frames 1 and 4 reached the handler's record: frames 2 and 3 waited behind unfinished
  // events, and frame 5 was declined.
  EXPECT_THAT(*tapped, ElementsAre(R"({"n":1})", R"({"n":4})"));
}

// A tap's handler that throws (a strategy failing on a frame) ends the
// connection as a closed socket would, with an error line: the waiting
// caller and the event queue learn it at once, never a silent dead reader.
TEST_F(Connection, ATapThatThrowsEndsTheConnectionLoudly) {
  sorn_test::LogCapture logs("error");
  fake.stay_silent("Wait");
  auto options = short_options();
  // The long reply timeout means the pending command can fail here only because the connection
  // ended, not by timing out.
  options.reply_timeout = 60s;
  CdpConnection connection = connect(options);
  auto events = connection.take_event_receiver();
  EventTap tap;
  tap.method = "Frame";
  tap.handle = [](CdpEvent&) -> asio::awaitable<bool> {
    throw std::runtime_error("strategy failed");
    co_return true;
  };
  events->set_tap(std::move(tap));
  auto pending = start(connection.send_command("Wait", std::nullopt, std::nullopt));
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));

  fake.send_text(event_frame("Frame"));
  auto outcome = get(pending);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), CdpClientError::connection_closed());
  // After the end, receiving from the event queue yields no message instead of waiting.
  EXPECT_FALSE(run(events->receive()).has_value());
  EXPECT_THAT(logs.messages(kConnection), ElementsAre("[Connection] recv_task failed: strategy failed"));
}

// Dropping the receiver handed out by take_event_receiver makes the next arriving event end the
// connection. The log reports this as a close by the remote, and the pending command fails with
// connection_closed.
TEST_F(Connection, DroppedEventReceiverEndsTheConnection) {
  sorn_test::LogCapture logs;
  fake.stay_silent("Wait");
  CdpConnection connection = connect();
  connection.take_event_receiver().reset();
  auto pending = start(connection.send_command("Wait", std::nullopt, std::nullopt));
  ASSERT_TRUE(fake.wait_for_frames(1, kWait));
  fake.send_text(event_frame("Target.targetCreated"));
  auto outcome = get(pending);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), CdpClientError::connection_closed());
  EXPECT_THAT(logs.messages(kConnection),
              Contains("[Connection] WebSocket connection closed by remote, exiting loop"));
}

// Whichever way the connection ends, a waiting caller learns it at once
// (the reply time-out here is long), and so does every later caller.
TEST_F(Connection, WaitingCallersGetConnectionClosedWheneverTheConnectionEnds) {
  // Each case ends the link one way through end. The lines listed must appear somewhere among the
  // connection's captured lines, not necessarily in that order.
  struct Case {
    const char* name;
    std::function<void(sorn_test::FakeDevTools&, CdpConnection&)> end;
    bool client_sends_close;  // the socket must see our close frame
    std::vector<std::string> lines;  // expected among the connection's lines
  };
  const std::vector<Case> cases = {
      {"browser drops the link", [](auto& endpoint, auto&) { endpoint.drop(); }, false,
       {"[Connection] WebSocket connection closed by remote, exiting loop"}},
      {"browser sends half a frame, then drops the link",
       [](auto& endpoint, auto&) { endpoint.send_half_frame_and_drop(); }, false, {}},
      {"browser sends a close frame", [](auto& endpoint, auto&) { endpoint.send_close(); }, false,
       {"[Connection] WebSocket close frame received", "[Connection] recv_task ending",
        "[Connection] WebSocket connection closed by remote, exiting loop"}},
      {"shutdown order", [this](auto&, auto& connection) { run(connection.request_shutdown()); }, true,
       {"[Connection] Shutdown command received", "[Connection] WebSocket closed gracefully"}},
      {"handle dropped", [](auto&, auto& connection) { CdpConnection gone = std::move(connection); }, true,
       {"[Connection] Shutdown command received"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sorn_test::FakeDevTools endpoint;
    endpoint.stay_silent("Wait");
    sorn_test::LogCapture logs;
    auto options = short_options();
    options.reply_timeout = 60s;
    auto connected = run(CdpConnection::connect(endpoint.port(), options));
    ASSERT_TRUE(connected.ok());
    CdpConnection connection = std::move(connected).value();
    auto pending = start(connection.send_command("Wait", std::nullopt, std::nullopt));
    ASSERT_TRUE(endpoint.wait_for_frames(1, kWait));
    // A round trip behind it: the waiting request's write has completed, so
    // ending the link cannot fail that write instead.
    ASSERT_TRUE(run(connection.send_command("Sync", std::nullopt, std::nullopt)).ok());

    c.end(endpoint, connection);
    auto outcome = get(pending);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().display(), "Connection closed");
    if (c.client_sends_close) {
      EXPECT_TRUE(endpoint.wait_for_client_close(kWait));
    }

    // The loop's last line comes last.
    for (int i = 0; i < 500 && logs.count("[Connection] connection_loop ended") == 0; ++i)
      std::this_thread::sleep_for(10ms);
    // The poll above waits up to 500 tries of 10 ms for the loop's final line before the lines are
    // read.
    const auto lines = logs.messages(kConnection);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[Connection] connection_loop ended");
    for (const auto& line : c.lines) EXPECT_THAT(lines, Contains(line));

    // In the handle-dropped case the local connection has been moved from, so the check on later
    // calls is skipped.
    if (std::string_view(c.name) == "handle dropped") continue;
    // In every other case, a command sent after the end fails at once with connection_closed.
    auto later = run(connection.send_command("Page.enable", std::nullopt, std::nullopt));
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(), CdpClientError::connection_closed());
  }
}

// Each case makes one step of connecting fail, either by leaving it unanswered or by serving a bad
// version body. The error text must start with the expected prefix and contain the detail; an
// empty detail matches any text.
TEST_F(Connection, ConnectFailuresCarryTheirTexts) {
  // The fake is destroyed when the lambda returns, leaving a port with no listener for the
  // refused-connection check at the end.
  auto refused_port = [] {
    sorn_test::FakeDevTools gone;
    return gone.port();
  }();
  // Only the step a case leaves unanswered gets a short limit.
  auto limited = [](const sorn_test::FakeDevTools::Options& endpoint) {
    auto options = short_options();
    if (endpoint.silent_http) options.http_timeout = 300ms;
    if (endpoint.silent_handshake) options.handshake_timeout = 300ms;
    return options;
  };
  // These are the five text members a version body needs besides webSocketDebuggerUrl. The cases
  // either leave the URL out, add it with trailing text, or point it off loopback.
  const std::string six =
      R"("Browser":"B","Protocol-Version":"1.3","User-Agent":"U","V8-Version":"V","WebKit-Version":"W")";

  using Options = sorn_test::FakeDevTools::Options;
  auto body = [](std::string text) {
    Options endpoint;
    endpoint.version_body = std::move(text);
    return endpoint;
  };
  Options silent_http, silent_handshake;
  silent_http.silent_http = true;
  silent_handshake.silent_handshake = true;

  struct Case {
    const char* name;
    Options endpoint;
    const char* display_start;
    const char* detail;
  };
  const Case cases[] = {
      {"silent HTTP", silent_http, "WebSocket connection failed: HTTP request failed: ", "timeout"},
      {"body without debugger URL", body("{" + six + "}"), "JSON serialization error: JSON parse failed: ",
       "missing field `webSocketDebuggerUrl`"},
      {"body with trailing text", body("{" + six + R"(,"webSocketDebuggerUrl":"ws://127.0.0.1:1/x"}!)"),
       "JSON serialization error: JSON parse failed: ", ""},
      {"debugger URL off loopback", body("{" + six + R"(,"webSocketDebuggerUrl":"ws://example.com:80/x"})"),
       "WebSocket connection failed: Connection failed: ", "example.com"},
      {"silent handshake", silent_handshake, "WebSocket connection failed: Connection failed: ", "timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sorn_test::FakeDevTools endpoint(c.endpoint);
    auto connected = run(CdpConnection::connect(endpoint.port(), limited(c.endpoint)));
    ASSERT_FALSE(connected.ok());
    EXPECT_THAT(connected.error().display(), StartsWith(c.display_start));
    EXPECT_THAT(connected.error().display(), HasSubstr(c.detail));
  }

  // A refused connection fails at the HTTP step, before any WebSocket handshake is tried.
  auto nobody = run(CdpConnection::connect(refused_port, short_options()));
  ASSERT_FALSE(nobody.ok());
  EXPECT_THAT(nobody.error().display(), StartsWith("WebSocket connection failed: HTTP request failed: "));
}

// A 500 status on the version request does not stop connecting; the test expects the status to be
// ignored.
TEST_F(Connection, VersionStatusPlaysNoPart) {
  sorn_test::FakeDevTools::Options failing_status;
  failing_status.version_status = 500;
  sorn_test::FakeDevTools endpoint(failing_status);
  auto connected = run(CdpConnection::connect(endpoint.port(), short_options()));
  ASSERT_TRUE(connected.ok()) << connected.error().display();
}

}  // namespace
}  // namespace sorn_lib::cdp::testing
