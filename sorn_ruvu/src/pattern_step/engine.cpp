/*
 * Keeps a step state per table and per pattern code, which match_patterns moves on settled
 * outcomes and then uses to pick the next bet. Codes are interned to dense ids, so each table
 * stores its states in a vector indexed by id, and stats_ is indexed by the same ids.
 * match_patterns walks definitions_ and listed_ in parallel, and only set_patterns changes either
 * of them. Outcomes arrive in last_result from evaluate_results, and the next match_patterns on
 * that table consumes each one once.
 */
#include "sorn_ruvu/src/pattern_step/engine.hpp"

#include "sorn_ruvu/src/pattern_step/pick_phase.hpp"

#include <utility>

namespace sorn_ruvu_lib::pattern_step {

namespace {

// The grid is three letters high; the next letter lands in row L % 3 + 1. Rows
// 1 to 3 pick only there (and only from L = 2 on); other values pick always.
bool row_open(std::int32_t bet_row, std::size_t length) {
  switch (bet_row) {
    case 1: return length >= 3 && length % 3 == 0;
    case 2: return length >= 4 && length % 3 == 1;
    case 3: return length >= 2 && length % 3 == 2;
    default: return true;
  }
}

}  // namespace

// Each id is the map's size before insertion, so ids run 0, 1, 2, … without gaps. A repeated code
// gets its first id back, and no id is ever freed.
PatternStepEngine::CodeId PatternStepEngine::intern(std::string_view patt_code) {
  if (auto found = code_ids_.find(patt_code); found != code_ids_.end()) return found->second;
  const auto id = static_cast<CodeId>(code_ids_.size());
  code_ids_.emplace(std::string(patt_code), id);
  return id;
}

PatternStepEngine::Table& PatternStepEngine::table(std::string_view tid) {
  if (auto found = tables_.find(tid); found != tables_.end()) return found->second;
  return tables_.emplace(std::string(tid), Table{}).first->second;
}

// The resize covers every code interned so far, not just this one; code must already be interned.
// Touching a slot marks it present, which is what get_pattern_results filters on.
PatternStepState& PatternStepEngine::state(Table& table, CodeId code) {
  if (code >= table.states.size()) table.states.resize(code_ids_.size());
  Slot& slot = table.states[code];
  slot.present = true;
  return slot.state;
}

void PatternStepEngine::fill_row(PatternStepResult& row, std::size_t index, const PatternStepState& state) const {
  const PatternDef& def = definitions_[index];
  row.patt_code.assign(def.patt_code);
  row.d_step = state.d_step;
  row.pending_bet = state.pending_bet;
  row.is_pick = in_pick_phase(def.pick_level, state.d_step);
  row.pick_display_step = pick_display_step(def.pick_level, state.d_step);
  row.last_result = state.last_result;
}

void PatternStepEngine::set_patterns(std::vector<PatternDef> patterns) {
  for (auto& [tid, table] : tables_) {
    table.shoe_length = 0;
    table.ox_sequence.clear();
  }
  listed_.clear();
  listed_.reserve(patterns.size());
  // Every listed code is interned before stats_ is sized below, so stats_ has an entry for each id
  // that listed_ uses.
  for (const PatternDef& def : patterns) listed_.push_back({intern(def.patt_code), StepProgram(def.pattern)});

  stats_.assign(code_ids_.size(), CodeStats{});
  // A later definition with the same code replaces the earlier one's entry.
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    CodeStats& stats = stats_[listed_[i].code];
    stats.totals = PatternStats{patterns[i].patt_code, patterns[i].patt_name, 0, 0, 0};
    stats.steps.clear();
  }
  definitions_ = std::move(patterns);
}

std::vector<PatternStepResult> PatternStepEngine::match_patterns(std::string_view tid, std::string_view next1_ox) {
  std::vector<PatternStepResult> rows;
  match_patterns(tid, next1_ox, rows);
  return rows;
}

void PatternStepEngine::match_patterns(std::string_view tid, std::string_view next1_ox,
                                       std::vector<PatternStepResult>& rows) {
  Table& tab = table(tid);
  tab.ox_length = next1_ox.size();
  tab.ox_sequence.assign(next1_ox);
  // rows is resized rather than cleared, so a reused vector keeps its entries and fill_row
  // overwrites each one in place.
  rows.resize(definitions_.size());

  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const PatternDef& def = definitions_[i];
    const Listed& listed = listed_[i];
    PatternStepState& st = state(tab, listed.code);

    // The exchange consumes the outcome so it moves the step only once. Example with a 4-line
    // program (last = 3): a loss at step 1 moves to 2, a loss at step 3 wraps to 0, and any win
    // returns to 0. With no lines, last is 0 and every outcome gives 0.
    if (const std::optional<bool> won = std::exchange(st.last_result, std::nullopt)) {
      const std::uint64_t old = st.d_step;
      const std::size_t lines = listed.program.lines();
      const std::uint64_t last = lines == 0 ? 0 : lines - 1;
      st.d_step = *won || old >= last ? 0 : old + 1;

      PatternStats& totals = stats_[listed.code].totals;
      // pick_count counts entries into the pick phase. lose_count counts only a loss on the last
      // line, where a pick run ends without a win.
      const bool was_pick = in_pick_phase(def.pick_level, old);
      if (!was_pick && in_pick_phase(def.pick_level, st.d_step)) ++totals.pick_count;
      if (was_pick && *won) ++totals.win_count;
      if (was_pick && !*won && old >= last) ++totals.lose_count;
      st.pending_bet.reset();
    }

    // Without a match the pending bet stays: it is replaced only by a new pick.
    if (row_open(def.bet_row, next1_ox.size())) {
      if (auto bet = listed.program.pick(def.pattern, st.d_step, next1_ox)) st.pending_bet = bet;
    }
    fill_row(rows[i], i, st);
  }
}

}  // namespace sorn_ruvu_lib::pattern_step
