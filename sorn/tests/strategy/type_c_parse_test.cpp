/*
 * Checks the "type_c" strategy from create_strategy against HTTP bodies and WebSocket frames, each
 * wrapped by payload_of as text, json or binary. HTTP cases expect only the branches of a body
 * that hold a target field name to be kept, and no result when none does. WS cases expect the
 * first listed pattern that matches a frame to be reported, under substring, exact and regex modes
 * and the case_sensitive option. Log captures check the entry lines, where the JSESSIONID value is
 * masked, and the warnings for filters the strategy does not serve.
 */
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include "strategy/analyser_payloads.hpp"
#include "strategy/log_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::analyzer::strategy;
using sorn_test::Kind;
using sorn_test::payload_of;

// Each HTTP body runs once per kind, so every expectation must hold for plain text, parsed JSON
// and raw bytes alike.
constexpr Kind kAllKinds[] = {Kind::text, Kind::json, Kind::binary};
// The expected file_name "state" is the last path segment of this url; the query after it plays no
// part.
constexpr std::string_view kUrl = "https://h.test/api/player/state?x=1";
// Expected filter_applied of a strategy left on its default http_target_fields.
constexpr std::string_view kDefaultFields = R"(["data","id","result","status","type"])";
// Default ws_patterns in list order, which is also the order in which matching tries them.
constexpr std::string_view kDefaultPatterns = R"(["ping","pong","update","message"])";

// Options must be valid JSON object text: the parse result is dereferenced and read as an object
// without a check.
std::unique_ptr<ParseStrategy> type_c_with(std::string_view options) {
  auto strategy = create_strategy("type_c");
  strategy->set_options(sorn::json::parse_value(options)->as_object());
  return strategy;
}

TEST(TypeCHttp, ExtractsTargetFieldsFromBodiesOfEachKind) {
  // The cases show that a matching key keeps its whole value ({"id":{"type":1}} stays as is, an
  // empty [] too), that other keys and array elements are dropped, that key matching is
  // case-sensitive ("ID" misses), and that scalars, [] or bodies with no match anywhere give no
  // result.
  struct Case {
    std::string body;
    std::string extracted;  // "none" when no result
  } cases[] = {
      {R"({"a":{"id":1,"x":2},"b":[{"status":"ok"},{"y":3}],"c":5})", R"({"a":{"id":1},"b":[{"status":"ok"}]})"},
      {R"({"data":null})", R"({"data":null})"},
      {R"({"id":{"type":1}})", R"({"id":{"type":1}})"},
      {R"({"result":[{"x":1}], "z": {"status": [] }})", R"({"result":[{"x":1}],"z":{"status":[]}})"},
      {R"([{"id":1},5,{"x":1},[{"type":"t"}]])", R"([{"id":1},[{"type":"t"}]])"},
      {R"({"x":[[],{},{"y":{}}],"z":1})", "none"},
      {R"({"ID":1})", "none"},
      {"5", "none"},
      {"[]", "none"},
  };
  // One strategy serves every case, so parse_http must not carry state from one body to the next.
  const auto strategy = create_strategy("type_c");
  for (const auto& c : cases) {
    for (const Kind kind : kAllKinds) {
      const auto payload = payload_of(kind, c.body);
      const auto result = strategy->parse_http("custom_http", kUrl, payload);
      if (c.extracted == "none") {
        EXPECT_FALSE(result) << c.body;
        continue;
      }
      ASSERT_TRUE(result) << c.body;
      // details_text gives the whole details object as JSON text, so this fixes its exact key set
      // and values.
      EXPECT_EQ(sorn_test::details_text(result),
                R"({"data_type":")" + std::string(sorn_test::kind_word(kind)) + R"(","extracted_fields":)" +
                    c.extracted + R"(,"file_name":"state","filter":"custom_http","filter_applied":)" +
                    std::string(kDefaultFields) + "}");
      // For the json kind the length is that of the re-serialized value, so the spaces in the
      // fourth body's source do not count; text and binary count the bytes as given.
      const std::size_t length =
          kind == Kind::json ? sorn::json::to_text(*sorn::json::parse_value(c.body)).size() : c.body.size();
      EXPECT_EQ(result->content_length, length);
      EXPECT_EQ(result->parser_type, ParserType::http);
      EXPECT_EQ(result->strategy_type, "type_c");
    }
  }
}

TEST(TypeCHttp, RefusesWithoutALogLineAndWarnsOnForeignFilters) {
  const auto strategy = create_strategy("type_c");
  // An empty body, non-JSON text and JSON behind a 0xff byte each give no result, yet each still
  // logs exactly one entry line.
  for (const std::string body : {"", "nope", "\xff{\"id\":1}"}) {
    sorn_test::LogCapture capture;
    EXPECT_FALSE(strategy->parse_http("custom_http", "https://h/c?JSESSIONID=s1", payload_of(Kind::binary, body)));
    EXPECT_EQ(sorn_test::messages_starting(capture, "[Type-C]"),
              std::vector<std::string>{"[Type-C] parse_http called - filter: custom_http, url: https://h/c?JSESSIONID=***"})
        << body;
  }
  // An empty http_target_fields list leaves nothing to look for, so even a body holding "id" gives
  // no result.
  EXPECT_FALSE(type_c_with(R"({"http_target_fields":[]})")->parse_http("custom_http", kUrl,
                                                                       payload_of(Kind::json, R"({"id":1})")));
  sorn_test::LogCapture capture;
  // custom_ws is not an HTTP filter: parse_http refuses it and logs a warning naming it.
  EXPECT_FALSE(strategy->parse_http("custom_ws", kUrl, payload_of(Kind::json, R"({"id":1})")));
  EXPECT_TRUE(sorn_test::logged(capture, "[Type-C] Unknown HTTP filter: custom_ws"));
}

TEST(TypeCWs, MatchesThePatternsInListOrder) {
  const std::string not_utf8("\x01\xff", 2);
  // The cases show that matching defaults to case-insensitive substring search, that the first
  // pattern in list order wins over one found earlier in the frame ("ping update" reports
  // "update"), that the pattern is reported as configured, that case folding covers non-ASCII,
  // that a non-UTF-8 binary frame matches its lowercase hex text, and that an empty pattern
  // matches even an empty frame.
  struct Case {
    std::string options;
    Kind kind;
    std::string frame;
    std::string matched;  // "none" when no result
    // extracted is only non-null when the frame holds a JSON object, whether sent as json or as
    // binary; top-level array text gives null.
    std::string extracted;
  } cases[] = {
      {"{}", Kind::text, "PING", "ping", "null"},
      {R"({"case_sensitive":true})", Kind::text, "PING", "none", ""},
      {"{}", Kind::json, R"({"messages":[]})", "message", "null"},
      {"{}", Kind::json, R"({"type":"pong","id":7})", "pong", R"({"id":7,"type":"pong"})"},
      {"{}", Kind::text, "pong", "pong", "null"},
      {"{}", Kind::text, "[{\"id\":1,\"x\":\"update\"}]", "update", "null"},
      {"{}", Kind::binary, "an UPDATE", "update", "null"},
      {"{}", Kind::binary, R"({"status":"ping"})", "ping", R"({"status":"ping"})"},
      {"{}", Kind::text, "", "none", ""},
      {"{}", Kind::text, "nothing here", "none", ""},
      {R"({"ws_patterns":[]})", Kind::text, "ping", "none", ""},
      {R"({"ws_patterns":[""]})", Kind::text, "", "", "null"},
      {R"({"ws_patterns":["","x"]})", Kind::text, "x", "", "null"},
      {R"({"ws_patterns":["zzz","update","ping"]})", Kind::text, "ping update", "update", "null"},
      {R"({"ws_patterns":["PING"]})", Kind::text, "a ping", "PING", "null"},
      {R"({"ws_patterns":["\u00e4rger"]})", Kind::text, "\xc3\x84RGER", "\xc3\xa4rger", "null"},
      {R"({"ws_patterns":["01ff"]})", Kind::binary, not_utf8, "01ff", "null"},
      {R"({"ws_patterns":["01FF"],"case_sensitive":true})", Kind::binary, not_utf8, "none", ""},
      {R"({"http_target_fields":[]})", Kind::json, R"({"type":"ping"})", "ping", "null"},
  };
  for (const auto& c : cases) {
    // A fresh strategy per case, since options differ from case to case.
    const auto strategy = type_c_with(c.options);
    const auto payload = payload_of(c.kind, c.frame);
    const auto result = strategy->parse_ws("custom_ws", kUrl, payload);
    if (c.matched == "none") {
      EXPECT_FALSE(result) << c.options << " " << c.frame;
      continue;
    }
    ASSERT_TRUE(result) << c.options << " " << c.frame;
    const auto& details = result->details.as_object();
    EXPECT_EQ(details.at("matched_pattern"), boost::json::value(c.matched)) << c.options << " " << c.frame;
    EXPECT_EQ(sorn::json::to_text(details.at("extracted_fields")), c.extracted) << c.frame;
    // patterns_applied mirrors the ws_patterns option as get_options returns it, defaults
    // included.
    EXPECT_EQ(details.at("patterns_applied"), strategy->get_options().at("ws_patterns"));
    EXPECT_EQ(details.at("filter"), boost::json::value("custom_ws"));
    // Exactly five keys: data_type, extracted_fields, filter, matched_pattern and
    // patterns_applied.
    EXPECT_EQ(details.size(), 5u);
    EXPECT_EQ(result->parser_type, ParserType::ws);
  }
}

TEST(TypeCWs, DataTypeAndLengthFollowTheFrameKind) {
  struct Case {
    PayloadData payload;
    std::string data_type;
    std::uint64_t length;
  } cases[] = {
      {payload_of(Kind::text, "a ping"), "text", 6},
      {payload_of(Kind::json, R"({ "type" : "ping" })"), "json", 15},
      {payload_of(Kind::binary, "a ping"), "binary_text", 6},
      {payload_of(Kind::binary, std::string("\x00\xffping", 6)), "binary", 6},
  };
  // The single empty pattern matches every frame, so each case is sure to give a result to
  // inspect.
  const auto strategy = type_c_with(R"({"ws_patterns":[""]})");
  for (const auto& c : cases) {
    const auto result = strategy->parse_ws("custom_ws", kUrl, c.payload);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->details.at("data_type"), boost::json::value(c.data_type));
    EXPECT_EQ(result->content_length, c.length) << c.data_type;
  }
  // A default strategy on "ping" gives null extracted_fields, since text frames are not parsed as
  // JSON.
  EXPECT_EQ(sorn_test::details_text(create_strategy("type_c")->parse_ws("custom_ws", kUrl, payload_of(Kind::text, "ping"))),
            R"({"data_type":"text","extracted_fields":null,"filter":"custom_ws","matched_pattern":"ping","patterns_applied":)" +
                std::string(kDefaultPatterns) + "}");
}

TEST(TypeCWs, ExactAndRegexModes) {
  struct Case {
    // Exact mode compares the whole frame and folds case unless case_sensitive; an empty exact
    // pattern does not match "x". In regex mode an invalid pattern such as "(" is passed over for
    // the next one, an empty regex matches anything, and an unknown mode like "fuzzy" still finds
    // "in" inside "PING".
    std::string options;
    std::string frame;
    std::string matched;  // "none" when no result
  } cases[] = {
      {R"({"match_mode":"exact","ws_patterns":["ping"]})", "PING", "ping"},
      {R"({"match_mode":"exact","ws_patterns":["ping"]})", "ping!", "none"},
      {R"({"match_mode":"exact","ws_patterns":["ping"],"case_sensitive":true})", "PING", "none"},
      {R"({"match_mode":"exact","ws_patterns":[""]})", "x", "none"},
      {R"({"match_mode":"regex","ws_patterns":["^pi.g$"]})", "PING", "^pi.g$"},
      {R"({"match_mode":"regex","ws_patterns":["^pi.g$"],"case_sensitive":true})", "PING", "none"},
      {R"({"match_mode":"regex","ws_patterns":["(","o+"]})", "pong", "o+"},
      {R"({"match_mode":"regex","ws_patterns":["("]})", "(", "none"},
      {R"({"match_mode":"regex","ws_patterns":[""]})", "anything", ""},
      {R"({"match_mode":"fuzzy","ws_patterns":["in"]})", "PING", "in"},
  };
  for (const auto& c : cases) {
    const auto result = type_c_with(c.options)->parse_ws("custom_ws", kUrl, payload_of(Kind::text, c.frame));
    // Both sides are compared as JSON text, so "none" stands only for a missing result.
    EXPECT_EQ(result ? sorn::json::to_text(result->details.at("matched_pattern")) : "none",
              c.matched == "none" ? "none" : sorn::json::to_text(boost::json::value(c.matched)))
        << c.options << " " << c.frame;
  }
  // Options applied later recompile: the same strategy switches to case-sensitive.
  auto strategy = type_c_with(R"({"match_mode":"regex","ws_patterns":["ping"]})");
  EXPECT_TRUE(strategy->parse_ws("custom_ws", kUrl, payload_of(Kind::text, "PING")));
  // This second set_options call changes how the same strategy matches on its next parse_ws.
  strategy->set_options(sorn::json::parse_value(R"({"case_sensitive":true})")->as_object());
  EXPECT_FALSE(strategy->parse_ws("custom_ws", kUrl, payload_of(Kind::text, "PING")));
}

TEST(TypeCWs, LogsEntryAndPreviewAndWarnsOnForeignFilters) {
  sorn_test::LogCapture capture;
  const auto strategy = create_strategy("type_c");
  // Sixty bytes, longer than the fifty the preview line shows, and matching none of the default
  // patterns.
  const std::string frame = std::string(60, 'x');
  EXPECT_FALSE(strategy->parse_ws("custom_ws", "wss://h/s?JSESSIONID=s1", payload_of(Kind::binary, frame)));
  // The first line carries the kind as given (binary); the second carries the classified kind
  // (binary_text) and the preview truncated to 50 characters.
  EXPECT_EQ(sorn_test::messages_starting(capture, "[Type-C]"),
            (std::vector<std::string>{
                "[Type-C] parse_ws called - filter: custom_ws, url: wss://h/s?JSESSIONID=***, data_type: binary",
                "[Type-C] parse_ws called - url: wss://h/s?JSESSIONID=***, data_type: binary_text, preview: " +
                    std::string(50, 'x')}));
  // all_ws is not among the WS filters type_c serves, so it is refused with a warning.
  EXPECT_FALSE(strategy->parse_ws("all_ws", "wss://h/s", payload_of(Kind::text, "ping")));
  EXPECT_TRUE(sorn_test::logged(capture, "[Type-C] Unknown WS filter: all_ws"));
}

}  // namespace
