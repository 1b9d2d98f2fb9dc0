#include "sorn_ruvu/src/pattern_step/step_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sorn_ruvu_lib::pattern_step {
namespace {

using Items = std::vector<std::pair<std::string, char>>;

// Every line's items as (suffix, bet), in trial order.
std::vector<Items> read(const std::string& text) {
  const StepProgram program(text);
  std::vector<Items> lines;
  for (std::size_t i = 0; i < program.lines(); ++i) {
    Items& items = lines.emplace_back();
    for (auto it = program.begin(i); it != program.end(i); ++it)
      items.emplace_back(text.substr(it->suffix_pos, it->suffix_len), it->bet);
  }
  return lines;
}

TEST(StepProgram, ReadsLinesAndValidItems) {
  const struct {
    std::string text;
    std::vector<Items> lines;
  } cases[] = {
      {"OO-O:XX-X:OX", {{{"OO", 'O'}, {"XX", 'X'}}}},
      {"O-O:X-X\nOO-O:XX-X\n", {{{"O", 'O'}, {"X", 'X'}}, {{"OO", 'O'}, {"XX", 'X'}}}},
      {"", {}},
      {"\n\n\n", {}},
      // Skipped: two-byte bet, empty suffix, three parts, no hyphen, empty bet, empty item.
      {"OX-OO:-O:A-B-C:OX:O-:O--::X-O", {{{"X", 'O'}}}},
      // A carriage return stays on its line: the last item's bet becomes two bytes.
      {"O-O:X-X\r\nOO-O\r\nXX-X", {{{"O", 'O'}}, {}, {{"XX", 'X'}}}},
      // Neither part is compared with O and X.
      {"ab-c:\xEA\xB0\x80-z", {{{"\xEA\xB0\x80", 'z'}, {"ab", 'c'}}}},
      // Longest suffix first, equal lengths in line order.
      {"X-O:OX-X:XO-O:O-X", {{{"OX", 'X'}, {"XO", 'O'}, {"X", 'O'}, {"O", 'X'}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.lines) << c.text;
}

TEST(StepProgram, PicksFirstMatchingSuffixInTrialOrder) {
  const std::string text = "X-O:OX-X\nXOX-O:OX-X\nOO-O:XX-X";
  const StepProgram program(text);
  EXPECT_EQ(program.pick(text, 0, "XOX"), 'X');  // longer suffix beats the earlier one
  EXPECT_EQ(program.pick(text, 0, "XX"), 'O');
  EXPECT_EQ(program.pick(text, 1, "OX"), 'X');   // XOX longer than the sequence never matches
  EXPECT_EQ(program.pick(text, 2, "XO"), std::nullopt);
  EXPECT_EQ(program.pick(text, 0, ""), std::nullopt);
  EXPECT_EQ(program.pick(text, 3, "XX"), std::nullopt);  // no such line
}

}  // namespace
}  // namespace sorn_ruvu_lib::pattern_step
