// Read-only queries of the engine and set_pattern_step.
#include "sorn_ruvu/src/pattern_step/engine.hpp"

#include "common/core/utf8.hpp"

#include <unordered_map>

namespace sorn_ruvu_lib::pattern_step {

std::vector<PatternStepResult> PatternStepEngine::get_pattern_results(std::string_view tid) const {
  std::vector<PatternStepResult> rows;
  const auto found = tables_.find(tid);
  if (found == tables_.end()) return rows;
  const Table& tab = found->second;
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const CodeId code = listed_[i].code;
    if (code >= tab.states.size() || !tab.states[code].present) continue;
    fill_row(rows.emplace_back(), i, tab.states[code].state);
  }
  return rows;
}

void PatternStepEngine::set_pattern_step(std::string_view tid, std::string_view patt_code, std::uint64_t d_step) {
  const CodeId code = intern(patt_code);
  state(table(tid), code) = PatternStepState{std::nullopt, d_step, std::nullopt};
}

std::vector<ChunkCandidates> PatternStepEngine::get_chunk_candidates() const {
  // Complete grid columns (three-byte pieces from the start), pooled over all
  // tables. Sequences are O/X letters in practice; other bytes only decide
  // which pieces count.
  std::unordered_map<std::string_view, std::uint32_t> counts;
  for (const auto& [tid, tab] : tables_) {
    const std::string_view sequence = tab.ox_sequence;
    for (std::size_t at = 0; at + 3 <= sequence.size(); at += 3) {
      const std::string_view piece = sequence.substr(at, 3);
      if (sorn::valid_utf8(piece)) ++counts[piece];
    }
  }
  const auto count_of = [&counts](const std::string& column) {
    const auto found = counts.find(column);
    return found == counts.end() ? 0u : found->second;
  };

  std::vector<ChunkCandidates> rows;
  for (const auto& [tid, tab] : tables_) {
    const std::string_view sequence = tab.ox_sequence;
    if (sequence.size() < 2 || sequence.size() % 3 != 2) continue;
    const std::string_view open = sequence.substr(sequence.size() - 2);
    // Two bytes that split a character would make texts that are not UTF-8.
    if (!sorn::valid_utf8(open)) continue;
    ChunkCandidates row{tid, std::string(open) + 'O', 0, std::string(open) + 'X', 0};
    row.a_count = count_of(row.a);
    row.b_count = count_of(row.b);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace sorn_ruvu_lib::pattern_step
