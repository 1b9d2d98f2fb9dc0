#pragma once
// The pick phase of a pattern on a table: steps from pick_level on, when
// pick_level is at least 1. Steps are compared as signed 32-bit numbers
// (their low 32 bits); only set_pattern_step makes steps that large.
#include <cstdint>

namespace sorn_ruvu_lib::pattern_step {

inline std::int32_t step_as_i32(std::uint64_t d_step) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(d_step));
}

inline bool in_pick_phase(std::int32_t pick_level, std::uint64_t d_step) {
  return pick_level >= 1 && step_as_i32(d_step) >= pick_level;
}

// Counter key of a step in the pick phase: d_step - pick_level, from 0.
inline std::uint64_t pick_step_index(std::int32_t pick_level, std::uint64_t d_step) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(step_as_i32(d_step)) - pick_level);
}

// Step shown to the user: from 1 in the pick phase, else 0.
inline std::int32_t pick_display_step(std::int32_t pick_level, std::uint64_t d_step) {
  return in_pick_phase(pick_level, d_step) ? step_as_i32(d_step) - pick_level + 1 : 0;
}

}  // namespace sorn_ruvu_lib::pattern_step
