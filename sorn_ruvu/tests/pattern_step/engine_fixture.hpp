#pragma once
// Helpers shared by the engine tests: definitions and compact row views.
#include "sorn_ruvu/src/pattern_step/engine.hpp"

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace sorn_ruvu_lib::pattern_step::testing {

inline PatternDef def(std::string code, std::string pattern, std::int32_t pick_level = 0, std::int32_t bet_row = 0) {
  return PatternDef{code, "name " + code, std::move(pattern), pick_level, bet_row};
}

// The worked example's pattern: items O->O, X->X; OO->O, XX->X; OX->O, XO->X.
inline PatternDef p01() { return def("P01", "O-O:X-X\nOO-O:XX-X\nOX-O:XO-X", 1, 0); }

// (d_step, pending_bet, is_pick, pick_display_step, last_result)
using RowView = std::tuple<std::uint64_t, std::optional<char>, bool, std::int32_t, std::optional<bool>>;

inline RowView view(const PatternStepResult& row) {
  return {row.d_step, row.pending_bet, row.is_pick, row.pick_display_step, row.last_result};
}

inline std::vector<std::optional<char>> bets(const std::vector<PatternStepResult>& rows) {
  std::vector<std::optional<char>> out;
  for (const auto& row : rows) out.push_back(row.pending_bet);
  return out;
}

}  // namespace sorn_ruvu_lib::pattern_step::testing
