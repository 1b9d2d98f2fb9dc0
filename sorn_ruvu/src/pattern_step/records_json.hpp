#pragma once
// Compact JSON text of the engine's replies: arrays of records, each record's
// keys in declared order. Hand-written on top of common/json's string and
// number pieces because rows are written on every round of every table.
#include "sorn_ruvu/src/pattern_step/records.hpp"

#include <string>
#include <vector>

namespace sorn_ruvu_lib::pattern_step {

void append_json(std::string& out, const std::vector<PatternStepResult>& rows);
void append_json(std::string& out, const std::vector<PatternStats>& rows);
void append_json(std::string& out, const std::vector<PatternStepStatsResult>& rows);
void append_json(std::string& out, const std::vector<ChunkCandidates>& rows);

template <class Row>
std::string to_json(const std::vector<Row>& rows) {
  std::string out;
  append_json(out, rows);
  return out;
}

}  // namespace sorn_ruvu_lib::pattern_step
