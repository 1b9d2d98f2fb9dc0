/*
 * Tests three helpers from value_helpers. road_cells_to_shoe turns grid cells into a letter
 * string, bytes_to_hex writes a byte span as lower-case hex up to a byte limit, and
 * filter_object_by_key copies the members of a JSON object whose keys a regex finds. The last two
 * tests also show the copy's key order and depth.
 */
#include "sorn/src/analyzer/value_helpers.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <vector>

namespace {

using sorn_lib::analyzer::bytes_to_hex;
using sorn_lib::analyzer::filter_object_by_key;
using sorn_lib::analyzer::road_cells_to_shoe;

// The third case traces the mapping: B gives P, R gives B and G gives T. A '-', a lower-case 'b',
// an empty cell and a leading space add nothing, and only the first character of "Rx" counts.
TEST(RoadCellsToShoe, TakesOnlyTheColourOfEachCellsFirstCharacter) {
  struct Case {
    std::vector<std::vector<std::string>> cells;
    std::string shoe;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"", ""}, {""}}, ""},
      {{{"B--", "R--", "G--"}, {"---", "b", "Rx", "", " B"}}, "PBTB"},
      {{{"\xEB\xB8\x94" "B", "\xC3\x9F"}}, ""},  // non-ASCII first characters add nothing
  };
  for (const auto& c : cases) EXPECT_EQ(road_cells_to_shoe(c.cells), c.shoe);
}

// The limit counts bytes, not digits: 2 gives four digits, and a limit past the size gives all of
// them.
TEST(BytesToHex, WritesTwoLowercaseDigitsPerByteUpToTheLimit) {
  const std::vector<std::uint8_t> bytes{0, 10, 255};
  EXPECT_EQ(bytes_to_hex(bytes), "000aff");
  EXPECT_EQ(bytes_to_hex({}), "");
  EXPECT_EQ(bytes_to_hex(bytes, 2), "000a");
  EXPECT_EQ(bytes_to_hex(bytes, 0), "");
  EXPECT_EQ(bytes_to_hex(bytes, 9), "000aff");
}

TEST(FilterObjectByKey, KeepsTableIdKeysOnly) {
  const re2::RE2 table_id(sorn_lib::analyzer::kTableIdPattern);
  ASSERT_TRUE(table_id.ok());
  boost::json::object game;
  for (const char* key : {"BACCARAT_1", "BACCARAT_A", "KOREAN_SPEED_BACCARAT_12", "CHINESE_SPEED_BACCARAT_Z",
                          "BACCARAT_AB", "BACCARAT_", "baccarat_1", "XBACCARAT_1", "BACCARAT_1 ", "SPEED_BACCARAT_12X",
                          "BACCARAT_1\n"})
    game[key] = 1;
  // The filter searches unanchored (next test), so the whole-key, case-sensitive rejections here
  // come from kTableIdPattern itself. Keys come back sorted, which puts CHINESE_… before KOREAN_….
  const auto kept = filter_object_by_key(game, &table_id);
  std::vector<std::string> keys;
  for (const auto& member : kept) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"BACCARAT_1", "BACCARAT_A", "CHINESE_SPEED_BACCARAT_Z",
                                            "KOREAN_SPEED_BACCARAT_12"}));
}

// "SPEED" is found anywhere in the key, and "slow" is dropped. "SPEED_a" precedes "b_SPEED"
// because 'S' sorts before 'b'.
TEST(FilterObjectByKey, SearchesUnanchoredAndCopiesDeeply) {
  const auto source = boost::json::parse(R"({"b_SPEED":{"n":[1]},"SPEED_a":2,"slow":3})").as_object();
  const re2::RE2 speed("SPEED");
  auto kept = filter_object_by_key(source, &speed);
  std::vector<std::string> keys;
  for (const auto& member : kept) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"SPEED_a", "b_SPEED"}));  // ascending byte order

  // Writing into the copy's nested array leaves the source's 1 in place, so nested values are
  // copied too.
  kept["b_SPEED"].as_object()["n"].as_array()[0] = 9;
  EXPECT_EQ(source.at("b_SPEED").at("n").at(0), 1);

  // A null regex keeps every member, and an empty object gives an empty result.
  EXPECT_EQ(filter_object_by_key(source, nullptr), source);
  EXPECT_TRUE(filter_object_by_key({}, &speed).empty());
}

}  // namespace
