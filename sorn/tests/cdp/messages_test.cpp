/*
 * Checks the message layer piece by piece. parse_cdp_message classifies a frame strictly as a
 * reply, an event or an error text, and read_cdp_message must agree with it frame by frame.
 * Further tests cover request serialization, reading and writing TargetInfo and the version body,
 * the two texts of CdpClientError, the debug rendering of a reply, and the check that a debugger
 * URL is a plain WebSocket on loopback. text_of and describe turn parsed values into text so that
 * the results can be compared as strings.
 */
#include "common/json/writer.hpp"
#include "sorn/src/cdp/client_error.hpp"
#include "sorn/src/cdp/devtools_dial.hpp"
#include "sorn/src/cdp/messages.hpp"
#include "sorn/src/cdp/version_info.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorn_lib::cdp {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace json = boost::json;

// Renders an optional JSON value as text, with "<absent>" for a missing value, so an absent member
// and a JSON null compare differently.
std::string text_of(const std::optional<json::value>& value) {
  return value ? sorn::json::to_text(*value) : "<absent>";
}

TEST(ParseCdpMessage, ClassifiesRepliesEventsAndFailures) {
  struct Case {
    const char* frame;
    // "response N", "event", or the start of the error text
    std::string expected;
    const char* detail = "";  // part of the error text, when one is expected
  };
  // A null result or params still parses, unknown members are skipped, and a trailing newline is
  // accepted. Trailing text, a repeated id, and an id that is null, negative, fractional or
  // written with an exponent are all errors.
  const Case cases[] = {
      {R"({"id":3,"method":"Page.enable","result":{}})", "response 3"},
      {R"({"id":1,"result":{}})"
       "\n",
       "response 1"},
      {R"({"id":1,"unknown":[1,2],"result":null})", "response 1"},
      {R"({"method":"Target.targetCreated"})", "event"},
      {R"({"method":"A","params":null,"sessionId":null})", "event"},
      {R"({"id":null,"method":"Page.enable"})", "Response parse error: ", "null"},
      {R"({"id":-1})", "Response parse error: ", "-1"},
      {R"({"id":1.5})", "Response parse error: ", "1.5"},
      {R"({"id":1e3})", "Response parse error: "},
      {R"({"id":1,"id":2})", "Response parse error: ", "duplicate field `id`"},
      {R"({"id":2,"error":{"code":-32000}})", "Response parse error: ", "missing field `message`"},
      {R"({"id":2,"error":"boom"})", "Response parse error: ", "string \"boom\""},
      {R"({"method":5})", "Event parse error: ", "integer `5`"},
      {R"({"method":"A","sessionId":7})", "Event parse error: "},
      {R"({"id":1,"result":{}}x)", "JSON parse error: "},
      {R"({"id":1)", "JSON parse error: "},
      {"[1,2]", "Unknown CDP message format"},
      {R"("text")", "Unknown CDP message format"},
      {"42", "Unknown CDP message format"},
      {"null", "Unknown CDP message format"},
      {"{}", "Unknown CDP message format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    auto message = parse_cdp_message(c.frame);
    if (c.expected.starts_with("response")) {
      ASSERT_TRUE(message.ok()) << message.error();
      ASSERT_TRUE(std::holds_alternative<CdpResponse>(*message));
      EXPECT_EQ("response " + std::to_string(std::get<CdpResponse>(*message).id), c.expected);
    } else if (c.expected == "event") {
      ASSERT_TRUE(message.ok()) << message.error();
      ASSERT_TRUE(std::holds_alternative<CdpEvent>(*message));
      const auto& event = std::get<CdpEvent>(*message);
      // Every event case here has params and sessionId either null or missing, and both forms must
      // read as absent.
      EXPECT_FALSE(event.params.has_value());
      EXPECT_FALSE(event.session_id.has_value());
    } else {
      ASSERT_FALSE(message.ok());
      EXPECT_THAT(message.error(), StartsWith(c.expected));
      EXPECT_THAT(message.error(), HasSubstr(c.detail));
      // The unknown-format error carries no detail, so its text must match exactly, not just by
      // prefix.
      if (c.expected == "Unknown CDP message format") {
        EXPECT_EQ(message.error(), c.expected);
      }
    }
  }
}

TEST(ParseCdpMessage, KeepsReplyAndEventContents) {
  auto reply = parse_cdp_message(R"({"id":2,"error":{"code":-32000,"message":"No target","data":null}})");
  ASSERT_TRUE(reply.ok());
  const auto& response = std::get<CdpResponse>(*reply);
  EXPECT_FALSE(response.result.has_value());
  ASSERT_TRUE(response.error.has_value());
  EXPECT_EQ(response.error->code, -32000);
  EXPECT_EQ(response.error->message, "No target");
  // A null data member reads as absent, not as a held null.
  EXPECT_FALSE(response.error->data.has_value());

  // Held values come back out with keys sorted, and the last of a repeated key wins.
  auto event = parse_cdp_message(R"({"sessionId":"S1","params":{"z":1,"a":{"y":2,"b":3},"k":1,"k":2},"method":"M"})");
  ASSERT_TRUE(event.ok());
  const auto& e = std::get<CdpEvent>(*event);
  EXPECT_EQ(e.method, "M");
  EXPECT_EQ(e.session_id, "S1");
  EXPECT_EQ(text_of(e.params), R"({"a":{"b":3,"y":2},"k":2,"z":1})");
}

// Everything a classified frame holds, as one text.
std::string describe(const CdpMessage& message) {
  if (const auto* r = std::get_if<CdpResponse>(&message)) {
    std::string error = "<absent>";
    // The error is rendered as code, message and data text, so a change to any of them alters the
    // description.
    if (r->error) error = std::to_string(r->error->code) + " " + r->error->message + " " + text_of(r->error->data);
    return "response " + std::to_string(r->id) + " " + text_of(r->result) + " " + error;
  }
  const auto& e = std::get<CdpEvent>(message);
  return "event " + e.method + " " + text_of(e.params) + " " + e.session_id.value_or("<absent>");
}

// read_cdp_message must accept exactly the frames parse_cdp_message accepts, and yield the same
// content for each. The list adds edge cases: the largest unsigned 64-bit id, an error alongside a
// result, a null error, an error code too large for a signed 64-bit integer or written as 1.0, and
// repeated keys.
TEST(ReadCdpMessage, AgreesWithTheStrictClassification) {
  const std::string frames[] = {
      R"({"id":3,"method":"Page.enable","result":{}})",
      R"({"id":1,"unknown":[1,2],"result":null})",
      R"({"id":18446744073709551615,"result":{"b":[1.5,-0.0,1e21],"a":"\u00e9\n"}})",
      R"({"id":2,"error":{"code":-32000,"message":"No target","data":{"z":1,"a":null}}})",
      R"({"id":2,"error":{"code":-32000,"message":"m","data":null},"result":{"x":1}})",
      R"({"id":2,"error":null})",
      R"({"method":"Target.targetCreated"})",
      R"({"method":"A","params":null,"sessionId":null})",
      R"({"sessionId":"S1","params":{"z":1,"a":{"y":2,"b":3},"k":1,"k":2},"method":"M"})",
      R"({"method":"Network.webSocketFrameReceived","params":{"requestId":"1.2","timestamp":12.5,)"
      R"("response":{"opcode":1,"mask":false,"payloadData":"{\"type\":\"a\",\"n\":1}"}},"sessionId":"S"})",
      R"({"id":null,"method":"Page.enable"})",
      R"({"id":-1})",
      R"({"id":1.5})",
      R"({"id":1e3})",
      R"({"id":"1"})",
      R"({"id":1,"id":2})",
      R"({"id":1,"result":1,"result":2})",
      R"({"id":2,"error":{"code":-32000}})",
      R"({"id":2,"error":{"code":9223372036854775808,"message":"m"}})",
      R"({"id":2,"error":{"code":1.0,"message":"m"}})",
      R"({"id":2,"error":{"code":1,"message":"m","message":"n"}})",
      R"({"id":2,"error":"boom"})",
      R"({"method":5})",
      R"({"method":"A","sessionId":7})",
      R"({"method":"A","method":"B"})",
      R"({"id":1,"result":{}}x)",
      R"({"id":1)",
      "[1,2]",
      R"("text")",
      "null",
      "{}",
  };
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame);
    const auto strict = parse_cdp_message(frame);
    const auto read = read_cdp_message(frame);
    // read_cdp_message reports failure only as an empty optional, so just acceptance is compared,
    // not error texts.
    ASSERT_EQ(read.has_value(), strict.ok());
    // describe renders every held field, so any difference in key sorting, a dropped member or a
    // changed error part makes the texts differ.
    if (read) EXPECT_EQ(describe(*read), describe(*strict));
  }
}

// Members are always written in the order id, method, params, sessionId, with params keys sorted
// and quotes in strings escaped. A member that is absent is left out rather than written as null.
TEST(SerializeCdpRequest, WritesMembersInOrderAndLeavesAbsentOnesOut) {
  EXPECT_EQ(serialize_cdp_request(CdpRequest{7, "Browser.close", std::nullopt, std::nullopt}),
            R"({"id":7,"method":"Browser.close"})");
  CdpRequest full{1, "Runtime.evaluate", json::object{{"returnByValue", true}, {"expression", "1+1"}}, "S1"};
  EXPECT_EQ(serialize_cdp_request(full),
            R"({"id":1,"method":"Runtime.evaluate","params":{"expression":"1+1","returnByValue":true},"sessionId":"S1"})");
  EXPECT_EQ(serialize_cdp_request(CdpRequest{2, "Say \"hi\"", std::nullopt, "S"}),
            R"({"id":2,"method":"Say \"hi\"","sessionId":"S"})");
}

// The unknown canAccessOpener member is skipped, a missing attached reads as false, and a null
// openerId reads as absent. Each bad value must produce exactly the error text listed.
TEST(TargetInfo, ReadsStrictlyAndSkipsUnknownMembers) {
  auto full = target_info_from_value(json::parse(
      R"({"targetId":"T","type":"page","title":"t","url":"u","attached":true,"openerId":"O",
          "browserContextId":"C","canAccessOpener":false})"));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(*full, (TargetInfo{"T", "page", "t", "u", true, "O", "C"}));

  auto bare = target_info_from_value(
      json::parse(R"({"targetId":"T","type":"iframe","title":"","url":"","openerId":null})"));
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_FALSE(bare->attached);
  EXPECT_FALSE(bare->opener_id.has_value());

  struct Bad {
    const char* value;
    const char* error;
  };
  const Bad bad[] = {
      {R"({"targetId":"T","type":"page","title":"t"})", "missing field `url`"},
      {R"({"targetId":"T","type":"page","title":"t","url":"u","attached":null})",
       "invalid type: null, expected a boolean"},
      {R"({"targetId":1,"type":"page","title":"t","url":"u"})", "invalid type: integer `1`, expected a string"},
      {R"({"targetId":"T","type":"page","title":"t","url":"u","openerId":false})",
       "invalid type: boolean `false`, expected a string"},
      {R"("page")", "invalid type: string \"page\", expected struct TargetInfo"},
      {"null", "invalid type: null, expected struct TargetInfo"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.value);
    auto read = target_info_from_value(json::parse(b.value));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), b.error);
  }
}

// to_text_in_order keeps the member order that target_info_to_json writes, so the declared field
// order shows, and absent optionals are omitted.
TEST(TargetInfo, WritesDeclaredOrderWithoutAbsentOptionals) {
  EXPECT_EQ(sorn::json::to_text_in_order(target_info_to_json(TargetInfo{"T", "page", "t", "u", false, {}, {}})),
            R"({"targetId":"T","type":"page","title":"t","url":"u","attached":false})");
  EXPECT_EQ(sorn::json::to_text_in_order(target_info_to_json(TargetInfo{"T", "page", "t", "u", true, "O", "C"})),
            R"({"targetId":"T","type":"page","title":"t","url":"u","attached":true,"openerId":"O","browserContextId":"C"})");
}

// Extra members and trailing whitespace are accepted. Keys are case-sensitive, so a differently
// cased URL key counts as missing, and a duplicate key or trailing text is rejected.
TEST(VersionInfo, NeedsSixTextMembersAndNothingAfterTheObject) {
  const std::string six =
      R"("Browser":"Chrome/156","Protocol-Version":"1.3","User-Agent":"UA","V8-Version":"15","WebKit-Version":"537")";
  auto ok = parse_version_info("{" + six + R"(,"webSocketDebuggerUrl":"ws://127.0.0.1:9/x","Extra":{"a":[1]}} )" "\r\n");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->web_socket_debugger_url, "ws://127.0.0.1:9/x");
  EXPECT_EQ(ok->browser, "Chrome/156");

  struct Bad {
    std::string body;
    const char* error;
  };
  const Bad bad[] = {
      {"{" + six + "}", "missing field `webSocketDebuggerUrl`"},
      {"{" + six + R"(,"webSocketDebuggerUrl":"a","Browser":"again"})", "duplicate field `Browser`"},
      {"{" + six + R"(,"webSocketDebuggerUrl":5})", "invalid type: integer `5`"},
      {"{" + six + R"(,"webSocketDebuggerUrl":"a"}x)", "trailing characters"},
      {"{" + six + R"(,"webSocketdebuggerurl":"a"})", "missing field `webSocketDebuggerUrl`"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.body);
    auto read = parse_version_info(b.body);
    ASSERT_FALSE(read.ok());
    EXPECT_THAT(read.error(), HasSubstr(b.error));
  }
}

// display is the user-facing text and debug the diagnostic one. In debug the serialization text is
// quoted with its quotes and newline escaped, while display shows it raw.
TEST(CdpClientError, DisplayAndDiagnosticTexts) {
  struct Case {
    CdpClientError error;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {CdpClientError::websocket("Connection failed: refused"), "WebSocket connection failed: Connection failed: refused",
       R"(WebSocketError("Connection failed: refused"))"},
      {CdpClientError::send("No session for target: T1"), "Send failed: No session for target: T1",
       R"(SendError("No session for target: T1"))"},
      {CdpClientError::timeout(), "Request timeout", "Timeout"},
      {CdpClientError::connection_closed(), "Connection closed", "ConnectionClosed"},
      {CdpClientError::serialization("JSON parse failed: a \"b\"\n"),
       "JSON serialization error: JSON parse failed: a \"b\"\n", R"(SerializationError("JSON parse failed: a \"b\"\n"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

// The result's keys come out sorted, and an absent data member renders as None.
TEST(CdpResponse, DiagnosticRenderingNamesFieldsInOrder) {
  CdpResponse response{4, json::value(json::object{{"b", 1}, {"a", 2}}), CdpError{-1, "m", std::nullopt}};
  EXPECT_EQ(debug_string(response),
            R"(CdpResponse { id: 4, result: Some({"a":2,"b":1}), error: Some(CdpError { code: -1, message: "m", data: None }) })");
}

TEST(LoopbackWsUrl, AcceptsOnlyPlainWebSocketsOnLoopback) {
  auto ip = parse_loopback_ws_url("ws://127.0.0.1:9222/devtools/browser/abc");
  ASSERT_TRUE(ip.has_value());
  EXPECT_EQ(ip->port, 9222);
  EXPECT_EQ(ip->target, "/devtools/browser/abc");
  EXPECT_TRUE(parse_loopback_ws_url("ws://localhost:9901/devtools/browser/x").has_value());

  for (const char* url : {"wss://127.0.0.1:9222/x", "ws://example.com:9222/x", "ws://127.0.0.1.evil.test:9222/x",
                          "ws://user@127.0.0.1:9222/x", "ws://127.0.0.1/x", "ws://127.0.0.1:0/x",
                          "ws://127.0.0.1:70000/x", "ws://127.0.0.1:92a2/x", "ws://127.0.0.1:9222",
                          "http://127.0.0.1:9222/x", ""}) {
    EXPECT_FALSE(parse_loopback_ws_url(url).has_value()) << url;
  }
}

}  // namespace
}  // namespace sorn_lib::cdp
