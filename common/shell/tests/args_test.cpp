/*
 * Tests the typed readers of Args. Each failure reads "invalid args `k` for command `cmd_x`: "
 * followed by a cause naming the JSON value found and the type expected. Successful reads show
 * which JSON numbers each reader accepts and how null and absent keys behave.
 */
#include "common/shell/args.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <functional>

namespace json = boost::json;
using sorn::shell::Args;

namespace {

// Every Args here is built for command "cmd_x", which is why that name appears in each expected
// error.
Args make(std::string_view args_json) { return Args("cmd_x", json::parse(args_json).as_object()); }

template <class T>
std::string error_of(const sorn::Result<T>& result) {
  // "<ok>" turns an unexpected success into a readable mismatch instead of reading error() from a
  // success.
  return result.ok() ? std::string("<ok>") : result.error();
}

}  // namespace

// Each reader against a wrong or missing value: the cause names what it found.
TEST(Args, ReadErrorsCarryTheCauseKeyAndCommand) {
  struct Case {
    const char* args;
    std::function<std::string(const Args&)> read;
    const char* cause;
  };
  // Covers a missing key, each wrong JSON kind for text, and negative, fractional and string
  // values for uint64. It also covers the largest u64, which int64 cannot hold, and a bad second
  // element for text_list, whose cause names that element.
  const Case cases[] = {
      {"{}", [](const Args& a) { return error_of(a.text("k")); }, "command cmd_x missing required key k"},
      {R"({"k":5})", [](const Args& a) { return error_of(a.text("k")); }, "invalid type: integer `5`, expected a string"},
      {R"({"k":true})", [](const Args& a) { return error_of(a.text("k")); }, "invalid type: boolean `true`, expected a string"},
      {R"({"k":[1]})", [](const Args& a) { return error_of(a.text("k")); }, "invalid type: sequence, expected a string"},
      {R"({"k":{}})", [](const Args& a) { return error_of(a.text("k")); }, "invalid type: map, expected a string"},
      {R"({"k":-1})", [](const Args& a) { return error_of(a.uint64("k")); }, "invalid value: integer `-1`, expected u64"},
      {R"({"k":1.5})", [](const Args& a) { return error_of(a.uint64("k")); }, "invalid type: floating point `1.5`, expected u64"},
      {R"({"k":"3"})", [](const Args& a) { return error_of(a.uint64("k")); }, "invalid type: string \"3\", expected u64"},
      {R"({"k":18446744073709551615})", [](const Args& a) { return error_of(a.int64("k")); },
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"k":"1"})", [](const Args& a) { return error_of(a.number("k")); }, "invalid type: string \"1\", expected f64"},
      {R"({"k":0})", [](const Args& a) { return error_of(a.boolean("k")); }, "invalid type: integer `0`, expected a boolean"},
      {R"({"k":[]})", [](const Args& a) { return error_of(a.object("k")); }, "invalid type: sequence, expected a map"},
      {R"({"k":null})", [](const Args& a) { return error_of(a.array("k")); }, "invalid type: null, expected a sequence"},
      {R"({"k":["a",2]})", [](const Args& a) { return error_of(a.text_list("k")); }, "invalid type: integer `2`, expected a string"},
      {"{}", [](const Args& a) { return error_of(a.any("k")); }, "command cmd_x missing required key k"},
  };
  for (const Case& c : cases) {
    // Streaming c.args names the failing case in the test output.
    EXPECT_EQ(c.read(make(c.args)), std::string("invalid args `k` for command `cmd_x`: ") + c.cause) << c.args;
  }
}

TEST(Args, ReadsValuesOfTheirType) {
  // "u" is read both signed and unsigned, and the integer "d" is read as a floating point number.
  Args args = make(R"({"s":"x","i":-3,"u":3,"big":18446744073709551615,"d":2,"b":false,
                       "o":{"a":1},"l":["p","q"],"n":null})");
  EXPECT_EQ(*args.text("s"), "x");
  EXPECT_EQ(*args.int64("i"), -3);
  EXPECT_EQ(*args.int64("u"), 3);
  EXPECT_EQ(*args.uint64("u"), 3u);
  EXPECT_EQ(*args.uint64("big"), 18446744073709551615ull);
  EXPECT_EQ(*args.number("d"), 2.0);
  EXPECT_FALSE(*args.boolean("b"));
  EXPECT_EQ(args.object("o")->at("a"), json::value(1));
  EXPECT_EQ(*args.text_list("l"), (std::vector<std::string>{"p", "q"}));
  EXPECT_TRUE(args.any("n")->is_null());
  // optional treats a null value like an absent key, while any returns the null itself.
  EXPECT_FALSE(args.optional("n").has_value());
  EXPECT_FALSE(args.optional("absent").has_value());
  EXPECT_EQ(args.optional("s"), json::value("x"));
}
