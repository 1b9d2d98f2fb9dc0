/*
 * Tests the JSON reader's two entry points: parse_value, which yields a boost::json value, and
 * parse_document, which yields a Node tree with source positions. It also tests RecordReader,
 * which pulls typed fields out of a Node, and the member_* lookups on plain values. Syntax errors
 * are compared as whole messages with a one-based line and a column that counts the characters
 * read on that line, and error_of requires both entry points to give the same message. The other
 * tests pin the nesting limit, how integers are classed by range, escapes, duplicate keys,
 * positions, and how RecordReader reports the first failure in text order once finish is called.
 */
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using sorn::json::Node;
using sorn::json::parse_document;
using sorn::json::parse_value;
using sorn::json::RecordReader;

// Returns the message parse_value gives for text. If the text unexpectedly parses, it returns
// "parsed: " plus the compact text, so the case fails as a readable mismatch instead of crashing
// on error(). On failure it also runs parse_document and records a test failure if that accepts
// the text or words the error differently.
std::string error_of(std::string_view text) {
  auto value = parse_value(text);
  if (value.ok()) return std::string("parsed: ").append(sorn::json::to_text(*value));
  // Both entry points must agree on every syntax error.
  auto document = parse_document(text);
  if (document.ok()) {
    ADD_FAILURE() << "parse_document accepted " << text;
  } else {
    EXPECT_EQ(document.error(), value.error()) << text;
  }
  return value.error();
}

TEST(JsonReader, SyntaxErrorsWithPositions) {
  struct Case {
    std::string_view text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]\n\n  x", "trailing characters at line 3 column 3"},
      {"{\n  \"a\": 1,\n  \"b\": x\n}", "expected value at line 3 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"\"ab", "EOF while parsing a string at line 1 column 3"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1e999]", "number out of range at line 1 column 7"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// The limit is 128 levels; a 129th is refused. The column points just past the 129th opener: 129
// for arrays, and 128 × 5 + 1 = 641 for objects, since each {"k": prefix is five characters.
TEST(JsonReader, NestingLimit) {
  // Builds depth openers, a 0, then depth closers, so depth 2 with "[" gives [[0]].
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += "0";
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
  };
  EXPECT_TRUE(parse_value(nested(128, "[", "]")).ok());
  EXPECT_TRUE(parse_document(nested(128, "{\"k\":", "}")).ok());
  EXPECT_EQ(error_of(nested(129, "[", "]")), "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(error_of(nested(129, "{\"k\":", "}")), "recursion limit exceeded at line 1 column 641");
  // Depth is released on the way out: siblings do not add up.
  const std::string sibling = nested(127, "[", "]");
  // Each 127-deep sibling reaches depth 128 with the outer bracket, exactly the limit. Counting
  // every opener without giving depth back would reach 255 and fail.
  EXPECT_TRUE(parse_value(std::string("[").append(sibling).append(",").append(sibling).append("]")).ok());
}

// Integers without fraction or exponent are int64 while they fit, uint64 from 2^63 up to 2^64 - 1,
// and double beyond either end. Any fraction or exponent gives double even for a whole value, as
// 1e2 shows.
TEST(JsonReader, NumberKinds) {
  struct Case {
    std::string_view text;
    boost::json::kind kind;
  };
  const Case cases[] = {
      {"0", boost::json::kind::int64},
      {"-0", boost::json::kind::int64},
      {"9223372036854775807", boost::json::kind::int64},
      {"-9223372036854775808", boost::json::kind::int64},
      {"9223372036854775808", boost::json::kind::uint64},
      {"18446744073709551615", boost::json::kind::uint64},
      {"18446744073709551616", boost::json::kind::double_},
      {"-9223372036854775809", boost::json::kind::double_},
      {"1.0", boost::json::kind::double_},
      {"1e2", boost::json::kind::double_},
      {"1E-2", boost::json::kind::double_},
  };
  for (const auto& c : cases) {
    auto value = parse_value(c.text);
    ASSERT_TRUE(value.ok()) << c.text;
    EXPECT_EQ(value->kind(), c.kind) << c.text;
  }
  EXPECT_EQ(parse_value("-9223372036854775808")->get_int64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parse_value("18446744073709551616")->get_double(), 18446744073709551616.0);
  EXPECT_EQ(parse_value("0.1")->get_double(), 0.1);
  EXPECT_EQ(parse_value("-1.5E+3")->get_double(), -1500.0);
  // Too small to hold is zero, not an error.
  auto tiny = parse_value("-1e-400");
  ASSERT_TRUE(tiny.ok());
  // The signbit check shows the underflowed value keeps its minus sign, which == 0.0 alone cannot
  // tell apart from positive zero.
  EXPECT_TRUE(tiny->get_double() == 0.0 && std::signbit(tiny->get_double()));
}

TEST(JsonReader, StringsAndEscapes) {
  auto value = parse_value(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u4e00", "\ud83d\ude00", "한", ""])");
  ASSERT_TRUE(value.ok()) << value.error();
  const auto& array = value->get_array();
  EXPECT_EQ(array[0].get_string(), "a\"\\/\b\f\n\r\t");
  EXPECT_EQ(array[1].get_string(), "\xc3\xa9\xe4\xb8\x80");
  EXPECT_EQ(array[2].get_string(), "\xf0\x9f\x98\x80");
  EXPECT_EQ(array[3].get_string(), "한");
  EXPECT_EQ(array[4].get_string(), "");
}

// parse_value keeps only the last value of a repeated key. parse_document keeps every member in
// text order, while find and to_value both settle on the last one.
TEST(JsonReader, DuplicateKeysLastWinsInValues) {
  auto value = parse_value(R"({"a":1,"b":[true,null],"a":{"x":2}})");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(sorn::json::to_text(*value), R"({"a":{"x":2},"b":[true,null]})");

  auto document = parse_document(R"({"a":1,"a":2})");
  ASSERT_TRUE(document.ok());
  ASSERT_EQ(document->members.size(), 2u);
  EXPECT_EQ(document->find("a")->int64, 2);
  EXPECT_EQ(sorn::json::to_text(document->to_value()), R"({"a":2})");
}

TEST(JsonReader, DocumentPositions) {
  auto document = parse_document("{\n  \"id\" : [1, 2],\n  \"s\": \"x\"\n}");
  ASSERT_TRUE(document.ok());
  const auto& root = *document;
  EXPECT_EQ(root.begin.line, 1u);
  EXPECT_EQ(root.begin.column, 0u);
  EXPECT_EQ(root.end.line, 4u);
  EXPECT_EQ(root.end.column, 1u);
  const auto& id = root.members[0];
  EXPECT_EQ(id.key_end.line, 2u);
  EXPECT_EQ(id.key_end.column, 7u);  // the blank before ':' is read with the key
  // A value begins after the characters before it, here the nine ahead of '[', and ends after its
  // last character, ']' being the fifteenth.
  EXPECT_EQ(id.value.begin.column, 9u);
  EXPECT_EQ(id.value.end.column, 15u);
  EXPECT_EQ(root.members[1].value.end.line, 3u);
  EXPECT_EQ(root.members[1].value.end.column, 10u);
}

TEST(JsonReader, UnexpectedDescriptions) {
  struct Case {
    std::string_view text;
    const char* description;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"1.5", "floating point `1.5`"},
      {"1e21", "floating point `1e21`"},
      {"100.0", "floating point `100.0`"},
      {R"("a\"b\n")", R"(string "a\"b\n")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto node = parse_document(c.text);
    ASSERT_TRUE(node.ok()) << c.text;
    EXPECT_EQ(node->unexpected(), c.description);
  }
}

// Sample record for driving RecordReader: a required string, integer and boolean, and one optional
// string.
struct Info {
  std::string id;
  std::int64_t count = 0;
  bool attached = false;
  std::optional<std::string> opener;
};

// Reads the fields in a fixed order and calls every getter unconditionally, so failures are
// collected rather than returned. finish is the one place the outcome is known, which is why its
// result decides whether info is returned.
sorn::Result<Info> read_info(std::string_view text) {
  auto node = parse_document(text);
  if (!node.ok()) return std::move(node).take_error();
  RecordReader r(*node, "struct Info");
  Info info;
  info.id = r.text("id");
  info.count = r.int64("count");
  info.attached = r.boolean("attached");
  info.opener = r.optional_text("opener");
  if (auto done = r.finish(); !done) return std::move(done).take_error();
  return info;
}

// Keys never asked for, like other with its nested content, are ignored. Fields may come in any
// order, and an absent or null optional both give nullopt.
TEST(RecordReader, ReadsFieldsAndSkipsOthers) {
  auto info = read_info(R"({"other":{"deep":[1]},"count":-7,"id":"t1","attached":true})");
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->id, "t1");
  EXPECT_EQ(info->count, -7);
  EXPECT_TRUE(info->attached);
  EXPECT_FALSE(info->opener.has_value());

  auto with_null = read_info(R"({"id":"a","count":1,"attached":false,"opener":null})");
  ASSERT_TRUE(with_null.ok());
  EXPECT_FALSE(with_null->opener.has_value());
  auto with_opener = read_info(R"({"id":"a","count":1,"attached":false,"opener":"o"})");
  ASSERT_TRUE(with_opener.ok());
  EXPECT_EQ(with_opener->opener, "o");
}

// Missing fields are reported at the end of the enclosing object, e.g. column 20 just past '}'.
// Duplicates are reported at the end of the second key, and scalar type errors at the end of the
// value. Arrays are reported at their start, as "count":[1] at column 18 shows. A non-object root
// is reported against the name given to RecordReader.
TEST(RecordReader, ErrorsWithPositions) {
  struct Case {
    std::string_view text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"id":"a","count":1})", "missing field `attached` at line 1 column 20"},
      {"{}", "missing field `id` at line 1 column 2"},
      {R"({"id":"a","id":"b","count":1,"attached":true})", "duplicate field `id` at line 1 column 14"},
      {R"({"id":"a","count":1,"attached":true,"opener":"x","opener":null})",
       "duplicate field `opener` at line 1 column 57"},
      {R"({"id":5,"count":1,"attached":true})", "invalid type: integer `5`, expected a string at line 1 column 7"},
      {R"({"id":"a","count":"abc","attached":true})",
       "invalid type: string \"abc\", expected i64 at line 1 column 23"},
      {R"({"id":"a","count":1.5,"attached":true})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 21"},
      {R"({"id":"a","count":9223372036854775808,"attached":true})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 37"},
      {R"({"id":"a","count":[1],"attached":true})", "invalid type: sequence, expected i64 at line 1 column 18"},
      {R"({"id":"a","count":1,"attached":null})", "invalid type: null, expected a boolean at line 1 column 35"},
      {R"({"id":"a","count":1,"attached":true,"opener":7})",
       "invalid type: integer `7`, expected a string at line 1 column 46"},
      {"\"x\"", "invalid type: string \"x\", expected struct Info at line 1 column 3"},
      {" [1]", "invalid type: sequence, expected struct Info at line 1 column 1"},
      // The failure met first in the text wins, whatever order the fields are read in.
      {R"({"attached":1,"id":2})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
      {R"({"id":"a","id":7,"count":"x"})", "duplicate field `id` at line 1 column 14"},
      {R"({"id":7,"id":"a"})", "invalid type: integer `7`, expected a string at line 1 column 7"},
      {R"({"count":"x","id":"a","id":"b"})", "invalid type: string \"x\", expected i64 at line 1 column 12"},
  };
  for (const auto& c : cases) {
    auto info = read_info(c.text);
    ASSERT_FALSE(info.ok()) << c.text;
    EXPECT_EQ(info.error(), c.error) << c.text;
  }
}

// uint64 and number accept integer nodes, and node returns any present value including null. The
// optional getters give nullopt or nullptr for absent keys. include folds the nested reader's
// failures into r, so the missing inner field surfaces from r.finish at the end of the inner
// object, column 66.
TEST(RecordReader, UnsignedNumbersNodesAndNesting) {
  auto node = parse_document(R"({"u":5,"big":18446744073709551615,"neg":-1,"f":3,"inner":{"k":"v"},"any":null})");
  ASSERT_TRUE(node.ok());
  RecordReader r(*node, "struct Outer");
  EXPECT_EQ(r.uint64("u"), 5u);
  EXPECT_EQ(r.uint64("big"), 18446744073709551615u);
  EXPECT_EQ(r.number("f"), 3.0);
  EXPECT_EQ(r.optional_uint64("none"), std::nullopt);
  ASSERT_NE(r.node("any"), nullptr);
  EXPECT_EQ(r.optional_node("none"), nullptr);
  const Node* inner = r.node("inner");
  ASSERT_NE(inner, nullptr);
  RecordReader nested(*inner, "struct Inner");
  EXPECT_EQ(nested.text("k"), "v");
  (void)nested.int64("missing");
  r.include(nested);
  EXPECT_FALSE(r.finish().ok());
  // finish can be called again and reports the same error.
  EXPECT_EQ(r.finish().error(), "missing field `missing` at line 1 column 66");

  RecordReader negative(*node, "struct Outer");
  (void)negative.uint64("neg");
  // -1 is an integer of the wrong sign, so it is an invalid value rather than an invalid type. It
  // is reported at column 42, the end of -1.
  EXPECT_EQ(negative.finish().error(), "invalid value: integer `-1`, expected u64 at line 1 column 42");

  RecordReader custom(*node, "struct Outer");
  // fail records a caller-written message at a chosen position, here the end of the first member's
  // value, column 6.
  custom.fail("invalid length 0, expected struct Outer with 1 element", node->members[0].value.end);
  EXPECT_EQ(custom.finish().error(), "invalid length 0, expected struct Outer with 1 element at line 1 column 6");
}

TEST(JsonMembers, ExactIntegers) {
  auto value = parse_value(
      R"({"i":-3,"u":18446744073709551615,"f":1000.0,"s":"7","b":true,"n":null,"big":9223372036854775807})");
  ASSERT_TRUE(value.ok());
  const auto& v = *value;
  using namespace sorn::json;
  EXPECT_EQ(member_i64(v, "i"), -3);
  EXPECT_EQ(member_i64(v, "big"), 9223372036854775807);
  EXPECT_EQ(member_i64(v, "u"), std::nullopt);  // out of range
  EXPECT_EQ(member_i64(v, "f"), std::nullopt);  // written with a fraction
  EXPECT_EQ(member_i64(v, "s"), std::nullopt);
  EXPECT_EQ(member_u64(v, "u"), 18446744073709551615u);
  EXPECT_EQ(member_u64(v, "i"), std::nullopt);
  EXPECT_EQ(member_u64(v, "f"), std::nullopt);
  EXPECT_EQ(member_f64(v, "f"), 1000.0);
  EXPECT_EQ(member_f64(v, "i"), -3.0);
  EXPECT_EQ(member_f64(v, "s"), std::nullopt);
  EXPECT_EQ(member_text(v, "s"), "7");
  EXPECT_EQ(member_text(v, "i"), std::nullopt);
  EXPECT_EQ(member_bool(v, "b"), true);
  EXPECT_EQ(member_bool(v, "n"), std::nullopt);
  EXPECT_TRUE(member_absent(v, "n"));
  EXPECT_TRUE(member_absent(v, "zz"));
  EXPECT_FALSE(member_absent(v, "b"));
  // member on a value that is not an object gives nullptr.
  EXPECT_EQ(member(boost::json::value(5), "i"), nullptr);
  // as_i64 accepts a uint64 that fits in int64.
  EXPECT_EQ(as_i64(boost::json::value(std::uint64_t{42})), 42);
}

}  // namespace
