/*
 * Tests the JSON writer. double_text prints whole doubles with a forced ".0", uses an exponent
 * from 1e16 upward and below 1e-5, and writes non-finite values as null. Integer kinds are written
 * without a fraction, and only required characters are escaped. to_text sorts keys byte-wise at
 * every depth, while the _in_order variants keep insertion order. The pretty form indents by two
 * spaces, the append_* helpers extend existing text, and compact_length equals the size of
 * to_text.
 */
#include "common/json/writer.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using sorn::json::double_text;
using sorn::json::to_pretty_text;
using sorn::json::to_pretty_text_in_order;
using sorn::json::to_text;
using sorn::json::to_text_in_order;

// Whole values with up to 16 digits print in full with ".0", while 1e16 switches to exponent form
// with no plus sign or zero padding. 0.30000000000000004 checks that no digit needed to tell it
// from 0.3 is dropped.
TEST(JsonWriter, DoubleForms) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1000.0, "1000.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {12.5, "12.5"},
      {-3.25, "-3.25"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e21, "1e21"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {0.00001, "0.00001"},
      {0.000123, "0.000123"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::nan(""), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(double_text(c.value), c.text) << c.text;
}

// The double 1000.0 keeps its ".0" beside integers at both ends of their ranges, so the kinds stay
// distinguishable in the text.
TEST(JsonWriter, IntegersStayIntegers) {
  boost::json::array values{7000, -1, std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::uint64_t>::max(), 1000.0};
  EXPECT_EQ(to_text(values), "[7000,-1,-9223372036854775808,18446744073709551615,1000.0]");
}

// Only quote, backslash and control characters below 0x20 are escaped. Slash, DEL and non-ASCII
// bytes pass through unchanged.
TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string value;
    const char* text;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"a/b \x7f", "\"a/b \x7f\""},
      {"한글 é", "\"한글 é\""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_text(boost::json::value(c.value)), c.text) << c.text;
}

TEST(JsonWriter, KeysSortedByteWiseAtEveryDepth) {
  // A record nested in a free map is sorted too; capitals sort before small
  // letters and a key before its longer extensions.
  boost::json::object record;
  record["table_id"] = "t1";
  record["game_id"] = "g1";
  record["betsopen_received"] = true;
  boost::json::object message;
  message["stype"] = "new-game";
  message["game"] = record;
  message["Zeta"] = boost::json::array{boost::json::object{{"b", 1}, {"a", 2}}};
  message["gamex"] = nullptr;
  EXPECT_EQ(to_text(message),
            R"({"Zeta":[{"a":2,"b":1}],"game":{"betsopen_received":true,"game_id":"g1","table_id":"t1"},)"
            R"("gamex":null,"stype":"new-game"})");
  // to_text_in_order keeps insertion order at every level, including inside the array.
  EXPECT_EQ(to_text_in_order(message),
            R"({"stype":"new-game","game":{"table_id":"t1","game_id":"g1","betsopen_received":true},)"
            R"("Zeta":[{"b":1,"a":2}],"gamex":null})");
}

// Keys compare as unsigned bytes, so a multi-byte lead byte, being 0x80 or above, sorts after
// every ASCII key.
TEST(JsonWriter, NonAsciiKeysSortAfterAscii) {
  boost::json::object object{{"\xc3\xa9", 1}, {"z", 2}};
  EXPECT_EQ(to_text(object), "{\"z\":2,\"\xc3\xa9\":1}");
}

// sort_keys reorders the objects themselves at every depth, so a later in-order write shows the
// sorted order.
TEST(JsonWriter, SortKeysInPlace) {
  boost::json::value value = boost::json::object{{"b", boost::json::object{{"y", 1}, {"x", 2}}}, {"a", 3}};
  sorn::json::sort_keys(value);
  EXPECT_EQ(to_text_in_order(value), R"({"a":3,"b":{"x":2,"y":1}})");
}

// Empty containers stay on one line as {} and [], each nested level indents two more spaces, and a
// scalar root prints as its compact text.
TEST(JsonWriter, PrettyForm) {
  boost::json::object object;
  object["b"] = boost::json::array{1, "x"};
  object["a"] = boost::json::object{};
  object["c"] = boost::json::array{};
  object["d"] = boost::json::object{{"k", 2.5}};
  EXPECT_EQ(to_pretty_text(object),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": {\n"
            "    \"k\": 2.5\n"
            "  }\n"
            "}");
  EXPECT_EQ(to_pretty_text_in_order(boost::json::object{{"z", 1}, {"a", 2}}), "{\n  \"z\": 1,\n  \"a\": 2\n}");
  EXPECT_EQ(to_pretty_text(boost::json::value(5)), "5");
}

// Each append_* adds to the end of out without clearing it, so pieces concatenate directly.
TEST(JsonWriter, AppendsToExistingText) {
  std::string out = "prefix:";
  sorn::json::append_text(out, boost::json::object{{"k", 1}});
  sorn::json::append_string(out, "\n");
  sorn::json::append_double(out, 2.0);
  EXPECT_EQ(out, R"(prefix:{"k":1}"\n"2.0)");
}

// compact_length must equal to_text's size for every kind, escapes, NaN written as null,
// multi-byte text and nested containers.
TEST(JsonWriter, CompactLengthIsTheLengthOfTheText) {
  const std::string control{'a', '\x01', '\x1f', '\0'};
  const boost::json::value values[] = {
      nullptr,
      true,
      false,
      0,
      -9223372036854775807LL - 1,
      18446744073709551615ULL,
      1000.0,
      -0.0,
      1.5e-7,
      1e21,
      std::numeric_limits<double>::quiet_NaN(),
      "",
      "quote \" backslash \\ slash / \b\f\n\r\t",
      boost::json::string(control),
      "스피드 바카라 é",
      boost::json::array{},
      boost::json::object{},
      boost::json::array{1, "x", boost::json::array{}, boost::json::object{{"k", nullptr}}},
      boost::json::object{{"z\n", 1}, {"a", boost::json::object{{"y", 2.5}, {"b", boost::json::array{true, false}}}}},
  };
  for (const auto& value : values) {
    const std::string text = to_text(value);
    EXPECT_EQ(sorn::json::compact_length(value), text.size()) << text;
  }
}

}  // namespace
