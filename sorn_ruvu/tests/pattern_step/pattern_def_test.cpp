/*
 * Tests parse_pattern_list, which reads a JSON array of pattern definitions into a result holding
 * either the list or an error text. Each element may be an object with named fields or a
 * five-element array in the order code, name, pattern, pick_level, bet_row. The first test covers
 * both forms, free key order, ignored extra keys, i32 limits, repeated codes and an empty array.
 * The second compares refusals with exact messages that end in a line and column.
 */
#include "sorn_ruvu/src/pattern_step/pattern_def.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorn_ruvu_lib::pattern_step {
namespace {

using ::testing::StartsWith;

// The first object has an extra key that is ignored. The third lists its keys in reverse and
// repeats code P01, and both definitions are kept.
TEST(PatternList, ReadsObjectAndArrayForms) {
  const auto list = parse_pattern_list(
      R"( [{"patt_code":"P01","patt_name":"One","pattern":"O-O\nX-X","pick_level":1,"bet_row":3,"extra":[1]},)"
      R"(["P02","Two","",-7,2147483647], {"bet_row":-2147483648,"pick_level":0,"pattern":"","patt_name":"","patt_code":"P01"}] )"
      "\n");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list->size(), 3u);
  const PatternDef& a = (*list)[0];
  EXPECT_EQ(std::tie(a.patt_code, a.patt_name, a.pattern, a.pick_level, a.bet_row),
            std::tuple("P01", "One", "O-O\nX-X", 1, 3));
  const PatternDef& b = (*list)[1];
  EXPECT_EQ(std::tie(b.patt_code, b.patt_name, b.pattern, b.pick_level, b.bet_row),
            std::tuple("P02", "Two", "", -7, 2147483647));
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 is not an int.
  EXPECT_EQ((*list)[2].bet_row, -2147483647 - 1);

  // An empty array is a valid, empty list.
  ASSERT_TRUE(parse_pattern_list("[]").ok());
  EXPECT_TRUE(parse_pattern_list("[]")->empty());
}

TEST(PatternList, RefusesWithReaderTexts) {
  const std::string full = R"("patt_code":"A","patt_name":"N","pattern":"O-O")";
  const struct {
    std::string text;
    std::string error;  // exact, or a prefix when it ends in '*'
  } cases[] = {
      {"[{" + full + R"(,"pick_level":1}])", "missing field `bet_row`*"},
      {"[{" + full + R"(,"pick_level":1,"bet_row":1,"bet_row":2}])", "duplicate field `bet_row`*"},
      {"[{" + full + R"(,"pick_level":"1","bet_row":1}])", "invalid type: string \"1\", expected i32 at line 1 column 66"},
      {"[{" + full + R"(,"pick_level":1.5,"bet_row":1}])", "invalid type: floating point `1.5`, expected i32 at line 1 column 66"},
      {"[{" + full + R"(,"pick_level":2147483648,"bet_row":1}])", "invalid value: integer `2147483648`, expected i32 at line 1 column 73"},
      {"[{" + full + R"(,"pick_level":-2147483649,"bet_row":1}])", "invalid value: integer `-2147483649`, expected i32 at line 1 column 74"},
      {"[{" + full + R"(,"pick_level":null,"bet_row":1}])", "invalid type: null, expected i32 at line 1 column 67"},
      {R"([{"patt_code":5,"patt_name":"N","pattern":"","pick_level":1,"bet_row":1}])", "invalid type: integer `5`, expected a string at line 1 column 15"},
      {R"([["A","N","O-O",1]])", "invalid length 4, expected struct PatternDef with 5 elements at line 1 column 18"},
      {R"([["A","N","O-O",1,2,3]])", "invalid length 6, expected struct PatternDef with 5 elements at line 1 column 22"},
      {R"([["A","N","O-O","1",2]])", "invalid type: string \"1\", expected i32 at line 1 column 19"},
      {R"(["A"])", "invalid type: string \"A\", expected struct PatternDef at line 1 column 4"},
      {R"({"patt_code":"A"})", "invalid type: map, expected a sequence*"},
      {"[] x", "trailing characters*"},
      {"", "EOF while parsing a value*"},
  };
  for (const auto& c : cases) {
    const auto list = parse_pattern_list(c.text);
    ASSERT_FALSE(list.ok()) << c.text;
    // For these cases only the message before the position is fixed. The column is checked by
    // pattern rather than value.
    if (c.error.ends_with('*')) {
      EXPECT_THAT(list.error(), StartsWith(c.error.substr(0, c.error.size() - 1))) << c.text;
      // The tail starts where the prefix ends, one short of the case text's length because the '*'
      // is dropped.
      const std::string tail = list.error().substr(c.error.size() - 1);
      EXPECT_THAT(tail, ::testing::MatchesRegex(" at line 1 column [0-9]+")) << c.text;
    } else {
      EXPECT_EQ(list.error(), c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace sorn_ruvu_lib::pattern_step
