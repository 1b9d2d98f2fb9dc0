/*
 * Exercises the type_b strategy's HTTP and websocket parsing, which summarises the shape and kind
 * of a payload. Most cases run for text, json and binary payloads built by payload_of and compare
 * the details object, content length, parser type, strategy type and URL. type_b_with builds a
 * fresh type_b strategy and applies an option map first, so max_depth, preview_length,
 * ws_type_filter and include_raw can be set per case. Captured log lines check what is logged on
 * entry and on refusal, including that JSESSIONID values in URLs are masked.
 */
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"
#include "sorn/src/analyzer/strategy/type_b/structure_summary.hpp"

#include "strategy/analyser_payloads.hpp"
#include "strategy/log_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::analyzer::strategy;
using sorn_lib::analyzer::strategy::type_b::url_file_name;
using sorn_test::Kind;
using sorn_test::payload_of;

constexpr Kind kAllKinds[] = {Kind::text, Kind::json, Kind::binary};
// The file name taken from this URL is balance, the last path part before the query.
constexpr std::string_view kUrl = "https://h.test/api/wallet/balance?userId=7";

std::unique_ptr<ParseStrategy> type_b_with(std::string_view options) {
  auto strategy = create_strategy("type_b");
  strategy->set_options(sorn::json::parse_value(options)->as_object());
  return strategy;
}

// structure replaces leaf values with a type name and cuts anything deeper than max_depth to
// "...". An array becomes an object with its length, its type and a sample of its first element,
// and the sample takes one more level. So under a, max_depth 1 gives "...", 2 gives a sample of
// "..." and 3 gives int. A fraction or exponent makes a number float, and so does an integer too
// large for 64 bits. top_level_count is the key count, the array length, or 1 for a scalar.
TEST(TypeBHttp, SummarisesEveryJsonBodyOfEachKind) {
  struct Case {
    std::string body;
    int max_depth;
    std::string structure;
    std::string shape;  // is_array, is_object, top_level_count
  } cases[] = {
      {R"({"a":{"b":{"c":1}}})", 3, R"({"a":{"b":{"c":"..."}}})", "false,true,1"},
      {R"({"a":{"b":{"c":1}}})", 0, R"("...")", "false,true,1"},
      {R"({"a": [1, 2]})", 1, R"({"a":"..."})", "false,true,1"},
      {R"({"a": [1, 2]})", 2, R"({"a":{"_length":2,"_sample":"...","_type":"array"}})", "false,true,1"},
      {R"({"a": [1, 2]})", 3, R"({"a":{"_length":2,"_sample":"int","_type":"array"}})", "false,true,1"},
      {R"({"i":1,"f":1.0,"e":1e2,"big":18446744073709551616,"neg":-9223372036854775808,"u":18446744073709551615})", 3,
       R"({"big":"float","e":"float","f":"float","i":"int","neg":"int","u":"int"})", "false,true,6"},
      {R"([{"s":"x","n":null,"b":true},5])", 3, R"({"_length":2,"_sample":{"b":"bool","n":"null","s":"string"},"_type":"array"})",
       "true,false,2"},
      {"[]", 3, R"({"_length":0,"_sample":null,"_type":"array"})", "true,false,0"},
      {"{}", 3, "{}", "false,true,0"},
      {R"("text")", 3, R"("string")", "false,false,1"},
  };
  for (const auto& c : cases) {
    for (const Kind kind : kAllKinds) {
      const auto strategy = type_b_with(R"({"max_depth":)" + std::to_string(c.max_depth) + "}");
      const auto payload = payload_of(kind, c.body);
      const auto result = strategy->parse_http("all_http", kUrl, payload);
      ASSERT_TRUE(result) << c.body;
      const auto& details = result->details.as_object();
      EXPECT_EQ(sorn::json::to_text(details.at("structure")), c.structure) << c.body << " " << c.max_depth;
      EXPECT_EQ(sorn::json::to_text(details.at("is_array")) + "," + sorn::json::to_text(details.at("is_object")) + "," +
                    sorn::json::to_text(details.at("top_level_count")),
                c.shape)
          << c.body;
      EXPECT_EQ(details.at("data_type"), boost::json::value(sorn_test::kind_word(kind)));
      EXPECT_EQ(details.at("file_name"), boost::json::value("balance"));
      EXPECT_EQ(details.at("filter"), boost::json::value("all_http"));
      // The seven keys checked above are the only ones present.
      EXPECT_EQ(details.size(), 7u);
      const std::size_t length =
          kind == Kind::json ? sorn::json::to_text(*sorn::json::parse_value(c.body)).size() : c.body.size();
      EXPECT_EQ(result->content_length, length) << c.body;
      EXPECT_EQ(result->parser_type, ParserType::http);
      EXPECT_EQ(result->strategy_type, "type_b");
      EXPECT_EQ(result->url, kUrl);
    }
  }
}

TEST(TypeBHttp, RefusesForeignFiltersAndBodiesThatAreNotJsonWithoutALogLine) {
  const auto strategy = create_strategy("type_b");
  // Empty bodies, non-JSON, JSON with trailing text and a body starting with an invalid byte are
  // all refused, and only the entry line is logged.
  for (const std::string body : {"", "not json", "{\"a\":1} trailing", "\xff{}"}) {
    for (const Kind kind : {Kind::text, Kind::binary}) {
      sorn_test::LogCapture capture;
      EXPECT_FALSE(strategy->parse_http("all_http", "https://h/b?JSESSIONID=s1&x=1", payload_of(kind, body))) << body;
      EXPECT_EQ(sorn_test::messages_starting(capture, "[Type-B]"),
                std::vector<std::string>{"[Type-B] parse_http called - filter: all_http, url: https://h/b?JSESSIONID=***&x=1"});
    }
  }
  sorn_test::LogCapture capture;
  // HTTP accepts only the all_http filter. Any other filter is refused with a log line that names
  // it.
  EXPECT_FALSE(strategy->parse_http("all_ws", kUrl, payload_of(Kind::json, "{}")));
  EXPECT_TRUE(sorn_test::logged(capture, "[Type-B] Unknown HTTP filter: all_ws"));
}

TEST(TypeBHttp, FileNameIsTheLastPathPartWithoutItsQuery) {
  struct Case {
    std::string_view url, name;
  } cases[] = {
      {"https://h/api/tables/list?page=2", "list"},
      {"https://h/api/", ""},
      {"https://h/api/?x=1", ""},
      {"no-slash?q", "no-slash"},
      {"https://h/a?next=/b/c", "c"},
      {"", ""},
  };
  // The last slash is found before the query is cut, so a slash inside the query wins: a?next=/b/c
  // gives c. With no slash the whole string up to the query is kept, and a trailing slash gives an
  // empty name.
  for (const auto& c : cases) EXPECT_EQ(url_file_name(c.url), c.name) << c.url;
}

// message_type comes from a string type field if there is one. Otherwise an object with a method
// key, even a null one, is rpc, an object with id alone is response, and other JSON is json. Text
// that is not JSON is ping or pong by a case-insensitive search, with ping tried first, and is
// otherwise text.
TEST(TypeBWs, ClassifiesJsonAndTextFramesOfEachKind) {
  struct Case {
    std::string frame;
    std::string message_type;
    std::string json_info;
  } cases[] = {
      {R"({"type":"pong"})", "pong", R"({"has_data_field":false,"has_type_field":true,"is_json":true})"},
      {R"({"type":"x","data":[1]})", "x", R"({"has_data_field":true,"has_type_field":true,"is_json":true})"},
      {R"({"type":5,"method":"x"})", "rpc", R"({"has_data_field":false,"has_type_field":true,"is_json":true})"},
      {R"({"id":1,"method":null})", "rpc", R"({"has_data_field":false,"has_type_field":false,"is_json":true})"},
      {R"({"id":1})", "response", R"({"has_data_field":false,"has_type_field":false,"is_json":true})"},
      {R"({"data":"ping"})", "json", R"({"has_data_field":true,"has_type_field":false,"is_json":true})"},
      {"[1,2]", "json", R"({"has_data_field":false,"has_type_field":false,"is_json":true})"},
      {R"("ping")", "json", R"({"has_data_field":false,"has_type_field":false,"is_json":true})"},
      {"PING", "ping", "null"},
      {"pong then Ping", "ping", "null"},
      {"PoNg", "pong", "null"},
      {"\xc3\x84rger", "text", "null"},
      {"", "text", "null"},
  };
  const auto strategy = create_strategy("type_b");
  for (const auto& c : cases) {
    const bool is_json = c.json_info != "null";
    for (const Kind kind : kAllKinds) {
      // A json payload can only be built from JSON text, so frames that are only text skip that
      // kind.
      if (kind == Kind::json && !is_json) continue;
      const auto payload = payload_of(kind, c.frame);
      const auto result = strategy->parse_ws("all_ws", kUrl, payload);
      ASSERT_TRUE(result) << c.frame;
      const auto& details = result->details.as_object();
      // Json payloads are previewed and measured as re-serialised text.
      const std::string text = kind == Kind::json ? sorn::json::to_text(*sorn::json::parse_value(c.frame)) : c.frame;
      EXPECT_EQ(details.at("message_type"), boost::json::value(c.message_type)) << c.frame;
      EXPECT_EQ(sorn::json::to_text(details.at("json_info")), c.json_info) << c.frame;
      EXPECT_EQ(details.at("preview"), boost::json::value(text));
      // Binary that decodes as UTF-8 is reported as binary_text.
      const std::string_view data_type = kind == Kind::binary ? "binary_text" : sorn_test::kind_word(kind);
      EXPECT_EQ(details.at("data_type"), boost::json::value(data_type));
      EXPECT_EQ(details.at("filter"), boost::json::value("all_ws"));
      EXPECT_EQ(details.size(), 5u);
      EXPECT_EQ(result->content_length, text.size());
      EXPECT_EQ(result->parser_type, ParserType::ws);
    }
  }
}

// The preview takes preview_length bytes, 100 by default, backs off to the start of any character
// the cut would split, and appends ... only when something was dropped. After 99 a's, a three-byte
// character would occupy bytes 99 to 101 and is dropped. After 97 a's it ends at byte 100 and
// stays.
TEST(TypeBWs, PreviewCutsAtTheLimitAndNeverInsideACharacter) {
  const std::string hangul = "\xed\x95\x9c";
  struct Case {
    std::string frame;
    std::string options;
    std::string preview;
  } cases[] = {
      {std::string(150, 'a'), "{}", std::string(100, 'a') + "..."},
      {std::string(100, 'a'), "{}", std::string(100, 'a')},
      {std::string(99, 'a') + hangul + "b", "{}", std::string(99, 'a') + "..."},
      {std::string(97, 'a') + hangul + "b", "{}", std::string(97, 'a') + hangul + "..."},
      {"abcdef", R"({"preview_length":0})", "..."},
      {"abc", R"({"preview_length":3})", "abc"},
  };
  for (const auto& c : cases) {
    for (const Kind kind : {Kind::text, Kind::binary}) {
      const auto result = type_b_with(c.options)->parse_ws("all_ws", kUrl, payload_of(kind, c.frame));
      ASSERT_TRUE(result);
      EXPECT_EQ(result->details.at("preview"), boost::json::value(c.preview)) << c.frame.size();
      // content_length is the full frame size, not the preview's size.
      EXPECT_EQ(result->content_length, c.frame.size());
    }
  }
}

// Binary that is not UTF-8 is shown as hex inside [binary: ...] with message_type binary. The
// limit counts hex characters and rounds down to whole bytes, so a limit of 5 shows two bytes and
// a limit of 1 shows none.
TEST(TypeBWs, BinaryThatIsNotUtf8IsShownAsHex) {
  const std::string bytes("\x00\xff\x10", 3);
  struct Case {
    std::string options;
    std::string preview;
  } cases[] = {
      {"{}", "[binary: 00ff10]"},
      {R"({"preview_length":4})", "[binary: 00ff]"},
      {R"({"preview_length":5})", "[binary: 00ff]"},
      {R"({"preview_length":1})", "[binary: ]"},
  };
  for (const auto& c : cases) {
    sorn_test::LogCapture capture;
    const auto result = type_b_with(c.options)->parse_ws("all_ws", kUrl, payload_of(Kind::binary, bytes));
    ASSERT_TRUE(result);
    EXPECT_EQ(sorn_test::details_text(result),
              R"({"data_type":"binary","filter":"all_ws","json_info":null,"message_type":"binary","preview":")" +
                  c.preview + R"("})");
    EXPECT_EQ(result->content_length, 3u);
    // Answered before the preview line.
    EXPECT_EQ(sorn_test::messages_starting(capture, "[Type-B]").size(), 1u);
  }
}

TEST(TypeBWs, LogsEntryAndFirstFiftyCharactersAndRefusesForeignFilters) {
  std::string long_text;
  // Sixty three-byte characters make 180 bytes. The second log line keeps the first fifty
  // characters, which is 150 bytes.
  for (int i = 0; i < 60; ++i) long_text += "\xed\x95\x9c";
  sorn_test::LogCapture capture;
  const auto strategy = create_strategy("type_b");
  ASSERT_TRUE(strategy->parse_ws("all_ws", "wss://h/s?JSESSIONID=s1", payload_of(Kind::text, long_text)));
  EXPECT_EQ(sorn_test::messages_starting(capture, "[Type-B]"),
            (std::vector<std::string>{
                "[Type-B] parse_ws called - filter: all_ws, url: wss://h/s?JSESSIONID=***, data_type: text",
                "[Type-B] parse_ws called - url: wss://h/s?JSESSIONID=***, data_type: text, preview: " +
                    long_text.substr(0, 150)}));
  // Websocket parsing accepts only all_ws; all_http is refused and logged.
  EXPECT_FALSE(strategy->parse_ws("all_http", "wss://h/s", payload_of(Kind::json, "{}")));
  EXPECT_TRUE(sorn_test::logged(capture, "[Type-B] Unknown WS filter: all_http"));
}

TEST(TypeBWs, TypeFilterKeepsTheChosenKindsOfFrame) {
  const std::string not_utf8("\x00\xff", 2);
  // Frames: plain text, a Json payload, JSON held as Text, UTF-8 binary, other binary.
  const PayloadData frames[] = {payload_of(Kind::text, "hello"), payload_of(Kind::json, R"({"a":1})"),
                                payload_of(Kind::text, "[1]"), payload_of(Kind::binary, "hi"),
                                payload_of(Kind::binary, not_utf8)};
  struct Case {
    std::string filter;
    // A value other than json, text or binary, matched case-sensitively, keeps every frame, so
    // JSON and the empty string act like all. json keeps the Json payload and JSON held as text,
    // text keeps every text frame, and binary keeps both binaries whether UTF-8 or not.
    std::string kept;  // one mark per frame
  } cases[] = {
      {"all", "yyyyy"}, {"json", "nyynn"}, {"text", "ynynn"}, {"binary", "nnnyy"}, {"JSON", "yyyyy"}, {"", "yyyyy"},
  };
  for (const auto& c : cases) {
    const auto strategy = type_b_with(R"({"ws_type_filter":")" + c.filter + R"("})");
    std::string kept;
    for (const auto& frame : frames) kept += strategy->parse_ws("all_ws", kUrl, frame) ? 'y' : 'n';
    EXPECT_EQ(kept, c.kept) << c.filter;
  }
}

TEST(TypeBWs, IncludeRawAddsTheAnalysedText) {
  // raw holds the full analysed text however short the preview is. Json is re-serialised with
  // sorted keys, and binary that is not UTF-8 appears as hex without the [binary: ] wrapper.
  const auto strategy = type_b_with(R"({"include_raw":true,"preview_length":2})");
  struct Case {
    PayloadData payload;
    std::string raw;
  } cases[] = {
      {payload_of(Kind::text, "hello"), "hello"},
      {payload_of(Kind::json, R"({"b": 1, "a": 2})"), R"({"a":2,"b":1})"},
      {payload_of(Kind::binary, std::string("\x00\xff\x10", 3)), "00ff10"},
  };
  for (const auto& c : cases) {
    const auto result = strategy->parse_ws("all_ws", kUrl, c.payload);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->details.at("raw"), boost::json::value(c.raw));
  }
  // An HTTP body held as text is parsed and re-serialised as well, so key order and spacing
  // change.
  const auto body = strategy->parse_http("all_http", kUrl, payload_of(Kind::text, R"({"b": [1, 2], "a": null})"));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->details.at("raw"), boost::json::value(R"({"a":null,"b":[1,2]})"));
  // Without include_raw the raw key is absent, not empty.
  EXPECT_FALSE(create_strategy("type_b")->parse_ws("all_ws", kUrl, payload_of(Kind::text, "x"))->details.as_object().contains("raw"));
}

}  // namespace
