// Result evaluation and the counters' reports.
#include "sorn_ruvu/src/pattern_step/engine.hpp"

#include "sorn_ruvu/src/pattern_step/pick_phase.hpp"

#include <algorithm>
#include <utility>

namespace sorn_ruvu_lib::pattern_step {

namespace {

// The last P or B of the shoe; ties and other letters are skipped.
std::optional<char> last_side(std::string_view shoe) {
  // Example: shoe "PBT" gives 'B'. An empty shoe, or one with neither letter, gives nothing, which
  // makes any proposed side lose below.
  const std::size_t at = shoe.find_last_of("PB");
  if (at == std::string_view::npos) return std::nullopt;
  return shoe[at];
}

}  // namespace

std::vector<PatternStepResult> PatternStepEngine::evaluate_results(std::string_view tid, std::string_view shoe,
                                                                   std::string_view next1_ox,
                                                                   const PickBets& pick_bets) {
  std::vector<PatternStepResult> rows;
  evaluate_results(tid, shoe, next1_ox, pick_bets, rows);
  return rows;
}

void PatternStepEngine::evaluate_results(std::string_view tid, std::string_view shoe, std::string_view next1_ox,
                                         const PickBets& pick_bets, std::vector<PatternStepResult>& rows) {
  Table& tab = table(tid);
  // Both lengths are swapped in before the loop, so a repeated call with the same texts neither
  // settles nor counts a draw. Example: O/X growing from 5 to 6 letters settles; O/X unchanged
  // while the shoe grows from 7 to 8 counts a draw.
  const std::size_t previous_ox = std::exchange(tab.ox_length, next1_ox.size());
  tab.ox_sequence.assign(next1_ox);
  // A first report of a table (0 stored) settles nothing and counts no draw.
  const bool new_letter = previous_ox != 0 && next1_ox.size() > previous_ox;
  const std::size_t previous_shoe = std::exchange(tab.shoe_length, shoe.size());
  const bool draw = !new_letter && previous_shoe != 0 && shoe.size() > previous_shoe;
  const std::optional<char> side = last_side(shoe);
  rows.resize(definitions_.size());

  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const PatternDef& def = definitions_[i];
    const CodeId code = listed_[i].code;
    PatternStepState& st = state(tab, code);
    // The pick phase is judged from the step as it stands: this function never moves d_step, only
    // match_patterns does.
    const bool pick = in_pick_phase(def.pick_level, st.d_step);

    if (draw && pick && st.pending_bet) {
      ++stats_[code].steps[pick_step_index(def.pick_level, st.d_step)].draw_count;
    }
    if (new_letter && st.pending_bet) {
      bool won;
      // A side proposed by the front end takes precedence over the stored bet, and it wins only if
      // it is exactly one letter equal to the shoe's last P or B. Without a proposal, the stored
      // bet is compared with the newest O/X letter; next1_ox cannot be empty here because it grew.
      if (auto proposed = pick_bets.find(def.patt_code); proposed != pick_bets.end()) {
        won = side && proposed->second.size() == 1 && proposed->second[0] == *side;
      } else {
        won = *st.pending_bet == next1_ox.back();
      }
      if (pick) {
        StepStatsEntry& entry = stats_[code].steps[pick_step_index(def.pick_level, st.d_step)];
        ++(won ? entry.win_count : entry.lose_count);
      }
      // pending_bet is kept here; match_patterns resets it when it consumes this outcome.
      st.last_result = won;
    }
    fill_row(rows[i], i, st);
  }
}

std::vector<PatternStats> PatternStepEngine::get_pattern_stats() const {
  std::vector<PatternStats> rows;
  rows.reserve(listed_.size());
  // Two listed entries that share a code report the same totals twice.
  for (const Listed& listed : listed_) rows.push_back(stats_[listed.code].totals);
  return rows;
}

std::vector<PatternStepStatsResult> PatternStepEngine::get_step_stats() const {
  std::vector<PatternStepStatsResult> rows;
  rows.reserve(listed_.size());
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const PatternDef& def = definitions_[i];
    // A program without lines still counts as one step.
    const std::uint64_t lines = std::max<std::uint64_t>(listed_[i].program.lines(), 1);
    // Example: 5 lines with pick_level 2 give 3 pick steps; a pick_level of 5 or more gives 0.
    std::uint64_t max_steps = lines;
    if (def.pick_level > 0) {
      const auto level = static_cast<std::uint64_t>(def.pick_level);
      max_steps = level >= lines ? 0 : lines - level;
    }
    rows.push_back({def.patt_code, def.patt_name, max_steps, stats_[listed_[i].code].steps});
  }
  return rows;
}

}  // namespace sorn_ruvu_lib::pattern_step
