#pragma once
// PatternDef: one pattern of the board, and the reading of a pattern list
// (a JSON array of definitions, each an object with the five keys or an array
// of the five values in field order). Nothing is validated beyond JSON types.
#include "common/core/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_ruvu_lib::pattern_step {

struct PatternDef {
  std::string patt_code;
  std::string patt_name;
  std::string pattern;        // the step program
  std::int32_t pick_level = 0;
  std::int32_t bet_row = 0;
};

// Parses `text` as a JSON array of PatternDef. The error is the record
// reader's text with its position, e.g. "missing field `bet_row` at line 1
// column 60".
sorn::Result<std::vector<PatternDef>> parse_pattern_list(std::string_view text);

}  // namespace sorn_ruvu_lib::pattern_step
