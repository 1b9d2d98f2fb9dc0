#pragma once
// PatternStepEngine: walks every pattern of the pattern list over every
// table's O/X sequence, names each pattern's bet on the next letter, settles
// those bets and counts wins, draws and losses.
//
// Not synchronised: the caller holds one lock around each operation and the
// writing of its reply (PatternEngine in pattern_engine.hpp).
//
// Tables and the states of patterns on them are never removed; a code that
// leaves the list and comes back finds its old state. Operations that return
// rows list them in pattern-list order; the overloads taking `rows` refill a
// caller's vector so a steady round allocates nothing.
#include "sorn_ruvu/src/pattern_step/pattern_def.hpp"
#include "sorn_ruvu/src/pattern_step/records.hpp"
#include "sorn_ruvu/src/pattern_step/step_program.hpp"
#include "sorn_ruvu/src/pattern_step/text_map.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_ruvu_lib::pattern_step {

// patt_code -> the side ("P" or "B") the front end proposed for that pattern.
using PickBets = TextMap<std::string>;

class PatternStepEngine {
 public:
  PatternStepEngine() = default;

  // Replaces the pattern list; empties the counters, the shoe lengths and the
  // stored O/X sequences, then gives every listed code zero counters. Step
  // states and O/X lengths stay.
  void set_patterns(std::vector<PatternDef> patterns);

  // Consumes settled outcomes (moving steps, counting) and picks each
  // pattern's bet for the letter after `next1_ox`.
  std::vector<PatternStepResult> match_patterns(std::string_view tid, std::string_view next1_ox);
  void match_patterns(std::string_view tid, std::string_view next1_ox, std::vector<PatternStepResult>& rows);

  // Settles pending bets when `next1_ox` grew, counts a draw when only the
  // shoe grew; outcomes wait in last_result for the next match_patterns.
  std::vector<PatternStepResult> evaluate_results(std::string_view tid, std::string_view shoe,
                                                  std::string_view next1_ox, const PickBets& pick_bets);
  void evaluate_results(std::string_view tid, std::string_view shoe, std::string_view next1_ox,
                        const PickBets& pick_bets, std::vector<PatternStepResult>& rows);

  // Rows of the listed patterns that have a state on `tid`; changes nothing.
  std::vector<PatternStepResult> get_pattern_results(std::string_view tid) const;
  // Puts `patt_code` on `tid` at `d_step` with no bet and no outcome.
  void set_pattern_step(std::string_view tid, std::string_view patt_code, std::uint64_t d_step);

  std::vector<PatternStats> get_pattern_stats() const;
  std::vector<PatternStepStatsResult> get_step_stats() const;
  // One row per table whose current grid column holds two letters; rows in
  // no defined order.
  std::vector<ChunkCandidates> get_chunk_candidates() const;

 private:
  using CodeId = std::uint32_t;

  // A listed definition with its step program read once (the text cannot
  // change until the next set_patterns).
  struct Listed {
    CodeId code;
    StepProgram program;
  };
  struct Slot {
    bool present = false;
    PatternStepState state;
  };
  struct Table {
    std::vector<Slot> states;      // by CodeId
    std::size_t ox_length = 0;     // 0 also stands for "never reported"
    std::size_t shoe_length = 0;   // likewise; emptied by set_patterns
    std::string ox_sequence;       // emptied by set_patterns
  };
  struct CodeStats {
    PatternStats totals;
    StepStatsMap steps;
  };

  CodeId intern(std::string_view patt_code);
  Table& table(std::string_view tid);
  PatternStepState& state(Table& table, CodeId code);
  void fill_row(PatternStepResult& row, std::size_t index, const PatternStepState& state) const;

  std::vector<PatternDef> definitions_;
  std::vector<Listed> listed_;           // parallel to definitions_
  TextMap<CodeId> code_ids_;             // every code ever seen
  std::vector<CodeStats> stats_;         // by CodeId; meaningful for listed codes
  TextMap<Table> tables_;
};

}  // namespace sorn_ruvu_lib::pattern_step
