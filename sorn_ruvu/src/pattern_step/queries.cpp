// Read-only queries of the engine and set_pattern_step.
#include "sorn_ruvu/src/pattern_step/engine.hpp"

#include <unordered_map>

namespace sorn_ruvu_lib::pattern_step {

namespace {

// Whether `text` is well-formed UTF-8. Sequences are O/X letters in practice;
// other bytes only decide which pieces count, never harm the engine.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    if (lead < 0x80) extra = 0;
    else if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; if (lead == 0xE0) lo = 0xA0; if (lead == 0xED) hi = 0x9F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; if (lead == 0xF0) lo = 0x90; if (lead == 0xF4) hi = 0x8F; }
    else return false;
    if (text.size() - i - 1 < extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (byte < (k == 1 ? lo : 0x80) || byte > (k == 1 ? hi : 0xBF)) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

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
  // Complete grid columns (three-byte pieces from the start), pooled over all tables.
  std::unordered_map<std::string_view, std::uint32_t> counts;
  for (const auto& [tid, tab] : tables_) {
    const std::string_view sequence = tab.ox_sequence;
    for (std::size_t at = 0; at + 3 <= sequence.size(); at += 3) {
      const std::string_view piece = sequence.substr(at, 3);
      if (valid_utf8(piece)) ++counts[piece];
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
    if (!valid_utf8(open)) continue;
    ChunkCandidates row{tid, std::string(open) + 'O', 0, std::string(open) + 'X', 0};
    row.a_count = count_of(row.a);
    row.b_count = count_of(row.b);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace sorn_ruvu_lib::pattern_step
