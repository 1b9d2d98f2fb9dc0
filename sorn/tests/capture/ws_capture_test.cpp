// The WebSocket capture as the dispatcher drives it: registration by the URL
// and strategy filters, unpacking, the message filter, the result store and
// the parse_result events.
#include "capture_support.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/cdp/dispatch.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

namespace {

using namespace capture_test;
using sorn_lib::analyzer::websocket::WsStatus;
using sorn_lib::cdp::CdpEvent;
using ::testing::ElementsAre;

CdpEvent created(const std::string& id, const std::string& url) {
  // Id and URL are pasted into the JSON text as they are, so callers pass strings with no quotes
  // or backslashes.
  return event("Network.webSocketCreated", R"({"requestId":")" + id + R"(","url":")" + url + R"("})");
}

// `timestamp` is a raw JSON fragment for the params object; an empty string gives a frame without
// a timestamp.
CdpEvent frame(const std::string& method, const std::string& id, const std::string& payload,
               const std::string& timestamp = ",\"timestamp\":12.5") {
  boost::json::object params;
  params["requestId"] = id;
  params["response"] = boost::json::object{{"opcode", 1}, {"mask", false}, {"payloadData", payload}};
  auto text = boost::json::serialize(params);
  // Inserts the fragment just before the serialized object's closing brace.
  text.insert(text.size() - 1, timestamp);
  return event(method, text);
}

class WsCapture : public CaptureTest {
 protected:
  void SetUp() override { add_page(handles); }
  // Each event goes through the same dispatch_cdp_event entry the real event loop uses, and run()
  // waits for its coroutine to finish.
  void dispatch(CdpEvent e) { run(sorn_lib::cdp::dispatch_cdp_event(std::move(e), handles)); }
  std::optional<sorn_lib::analyzer::websocket::WsInstance> instance(std::string id) {
    return run(handles.ws_handler->instance_manager()->get_ws_instance(std::move(id)));
  }
  std::vector<strategy::StrategyParseResult> stored() { return run(handles.ws_handler->result_store()->snapshot()); }

  sorn_lib::cdp::EventHandles handles = make_handles({"silent"});
};

// The blank received frame is dropped by the message filter, yet the blank sent frame still
// reaches the strategy. JSON payloads arrive as json, and others as text. Only the four parsed
// received frames are stored and emitted, with index 1 holding the unpacked one. The count of 6 is
// five received frames plus one sent.
TEST_F(WsCapture, FramesReachTheStrategyUnpackedAndComeBackAsResultsAndEvents) {
  const std::string url = "wss://h/game/multiwidget/?t=1";
  dispatch(created("r1", url));
  dispatch(event("Network.webSocketHandshakeResponseReceived", R"({"requestId":"r1"})"));
  dispatch(frame("Network.webSocketFrameReceived", "r1", R"({"type":"plain","n":1})"));
  dispatch(frame("Network.webSocketFrameReceived", "r1", sorn_test::FakeGameSite::gzip_base64(R"({"type":"packed"})")));
  dispatch(frame("Network.webSocketFrameReceived", "r1", "not json"));
  dispatch(frame("Network.webSocketFrameReceived", "r1", "   "));
  dispatch(frame("Network.webSocketFrameReceived", "r1", "silent"));
  dispatch(frame("Network.webSocketFrameSent", "r1", "   "));

  EXPECT_THAT(journal->lines(),
              ElementsAre("parse_ws game " + url + R"( json {"type":"plain","n":1})",
                          "parse_ws game " + url + R"( json {"type":"packed"})",
                          "parse_ws game " + url + " text not json",
                          "parse_ws game " + url + " text silent",
                          "parse_ws_sent game " + url + " text    "));

  const auto results = stored();
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(boost::json::serialize(results[1].details), R"({"type":"packed"})");
  const auto emitted = events->payloads("parse_result");
  ASSERT_EQ(emitted.size(), 4u);
  const auto first = boost::json::parse(emitted[0]).as_object();
  EXPECT_EQ(first.at("parser_type"), "ws");
  EXPECT_EQ(first.at("strategy"), "rec");
  EXPECT_EQ(first.at("url"), boost::json::string(url));
  // The emitted data lists n before type, unlike the payload's own order.
  EXPECT_EQ(boost::json::serialize(first.at("data")), R"({"n":1,"type":"plain"})");

  auto socket = instance("r1");
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->status, WsStatus::Connected);
  EXPECT_EQ(socket->target_id, "t1");
  EXPECT_EQ(socket->filter, "game");
  EXPECT_EQ(socket->message_count, 6u);  // every frame counts, filtered ones too
  EXPECT_EQ(socket->last_activity, 12.5);
}

// Upper-case WSS fails the default URL filter, the chat URL is refused by the strategy, and the
// third socket has no URL. None is registered, so no frame is parsed, and all three created events
// log as not parsed.
TEST_F(WsCapture, SocketsTheFiltersTurnDownAreNeitherRegisteredNorParsed) {
  sorn_test::LogCapture logs("debug");
  dispatch(created("up", "WSS://h/game"));
  dispatch(created("other", "wss://h/chat"));
  dispatch(event("Network.webSocketCreated", R"({"requestId":"no-url"})"));
  for (const char* id : {"up", "other"}) {
    dispatch(frame("Network.webSocketFrameReceived", id, "{}"));
    dispatch(frame("Network.webSocketFrameSent", id, "{}"));
  }
  EXPECT_FALSE(instance("up"));
  EXPECT_FALSE(instance("other"));
  EXPECT_TRUE(journal->lines().empty());
  EXPECT_TRUE(events->payloads("parse_result").empty());

  const auto handler = logs.messages("sorn_lib::analyzer::websocket::handler");
  // The strategy refusal is logged once, for the created event only.
  EXPECT_EQ(std::count(handler.begin(), handler.end(), "[WsHandler] WS URL filtered by strategy: wss://h/chat"), 1);
  EXPECT_EQ(std::count(handler.begin(), handler.end(), "[WsHandler] No instance for request_id: up (late attach), skipping"), 1);
  EXPECT_EQ(logs.count("[EventLoop] WS event not parsed: Network.webSocketCreated (filtered or no instance)"), 3u);
  // The binding task starts for both sockets with a URL, whatever the filters said.
  EXPECT_EQ(logs.count("[EventLoop]   requestId=Some(\"no-url\"), url=None, session_id=Some(\"s1\")"), 1u);
}

// 101 frames go in and the store keeps the last 100. The payloads parse as JSON numbers, so
// details run from 2 to 101.
TEST_F(WsCapture, StoreKeepsTheNewestHundredResultsOldestFirst) {
  dispatch(created("r1", "wss://h/game"));
  for (int i = 1; i <= 101; ++i) dispatch(frame("Network.webSocketFrameReceived", "r1", std::to_string(i)));
  const auto results = stored();
  ASSERT_EQ(results.size(), 100u);
  EXPECT_EQ(results.front().details, 2);
  EXPECT_EQ(results.back().details, 101);
}

TEST_F(WsCapture, TimestampsErrorsAndClosesFollowTheirKeys) {
  sorn_test::LogCapture logs("debug");
  dispatch(created("r1", "wss://h/game"));
  dispatch(frame("Network.webSocketFrameReceived", "r1", "1", ",\"timestamp\":7"));
  EXPECT_EQ(instance("r1")->last_activity, 7.0);
  // A frame without a timestamp sets last activity to 0.0 rather than keeping the earlier 7.
  dispatch(frame("Network.webSocketFrameReceived", "r1", "2", ""));
  EXPECT_EQ(instance("r1")->last_activity, 0.0);

  // A handshake for an unknown id still logs it as connected.
  dispatch(event("Network.webSocketHandshakeResponseReceived", R"({"requestId":"unknown"})"));
  EXPECT_EQ(logs.count("WebSocket connected: unknown"), 1u);

  dispatch(event("Network.webSocketHandshakeResponseReceived", R"({"requestId":"r1"})"));
  // A frame error without errorMessage leaves the record Connected; with one it closes the record
  // and logs the message.
  dispatch(event("Network.webSocketFrameError", R"({"requestId":"r1"})"));
  EXPECT_EQ(instance("r1")->status, WsStatus::Connected);
  dispatch(event("Network.webSocketFrameError", R"({"requestId":"r1","errorMessage":"boom"})"));
  EXPECT_EQ(instance("r1")->status, WsStatus::Closed);
  EXPECT_EQ(logs.count("WebSocket error for r1: boom"), 1u);
}

}  // namespace
