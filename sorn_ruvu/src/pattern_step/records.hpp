#pragma once
// The engine's per-table state and the records of its replies. Each reply
// record is written as a JSON object with its keys in the declared order
// (records_json.hpp).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sorn_ruvu_lib::pattern_step {

// One pattern on one table.
struct PatternStepState {
  std::optional<char> pending_bet;  // bet on the table's next O/X letter
  std::uint64_t d_step = 0;         // current line of the step program
  std::optional<bool> last_result;  // settled outcome not yet consumed by match_patterns
};

// One row of match_patterns, evaluate_results and get_pattern_results.
struct PatternStepResult {
  std::string patt_code;
  std::uint64_t d_step = 0;
  std::optional<char> pending_bet;
  bool is_pick = false;
  std::int32_t pick_display_step = 0;
  std::optional<bool> last_result;
};

// Per-pattern counters, pooled over all tables.
struct PatternStats {
  std::string patt_code;
  std::string patt_name;
  std::uint32_t pick_count = 0;
  std::uint32_t win_count = 0;
  std::uint32_t lose_count = 0;
};

// Counters of one pick step of one pattern.
struct StepStatsEntry {
  std::uint32_t win_count = 0;
  std::uint32_t draw_count = 0;
  std::uint32_t lose_count = 0;
};

// Pick-step index -> counters; written in ascending index order.
using StepStatsMap = std::map<std::uint64_t, StepStatsEntry>;

struct PatternStepStatsResult {
  std::string patt_code;
  std::string patt_name;
  std::uint64_t max_steps = 0;
  StepStatsMap steps;
};

struct ChunkCandidates {
  std::string tid;
  std::string a;  // last two letters + "O"
  std::uint32_t a_count = 0;
  std::string b;  // last two letters + "X"
  std::uint32_t b_count = 0;
};

}  // namespace sorn_ruvu_lib::pattern_step
