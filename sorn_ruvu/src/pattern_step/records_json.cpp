#include "sorn_ruvu/src/pattern_step/records_json.hpp"

#include "common/json/writer.hpp"

#include <charconv>
#include <string_view>

namespace sorn_ruvu_lib::pattern_step {

namespace {

template <class Int>
void append_int(std::string& out, Int value) {
  char digits[24];
  const auto done = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, done.ptr);
}

// `"key":` (keys are plain ASCII), preceded by a comma unless it opens the object.
void append_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

template <class Row, class Write>
void append_array(std::string& out, const std::vector<Row>& rows, Write write) {
  out += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) out += ',';
    out += '{';
    write(rows[i]);
    out += '}';
  }
  out += ']';
}

void append_step_entry(std::string& out, const StepStatsEntry& entry) {
  append_key(out, "win_count", true);
  append_int(out, entry.win_count);
  append_key(out, "draw_count");
  append_int(out, entry.draw_count);
  append_key(out, "lose_count");
  append_int(out, entry.lose_count);
}

}  // namespace

void append_json(std::string& out, const std::vector<PatternStepResult>& rows) {
  append_array(out, rows, [&out](const PatternStepResult& row) {
    append_key(out, "patt_code", true);
    sorn::json::append_string(out, row.patt_code);
    append_key(out, "d_step");
    append_int(out, row.d_step);
    append_key(out, "pending_bet");
    if (row.pending_bet) {
      sorn::json::append_string(out, std::string_view(&*row.pending_bet, 1));
    } else {
      out += "null";
    }
    append_key(out, "is_pick");
    out += row.is_pick ? "true" : "false";
    append_key(out, "pick_display_step");
    append_int(out, row.pick_display_step);
    append_key(out, "last_result");
    out += !row.last_result ? "null" : *row.last_result ? "true" : "false";
  });
}

void append_json(std::string& out, const std::vector<PatternStats>& rows) {
  append_array(out, rows, [&out](const PatternStats& row) {
    append_key(out, "patt_code", true);
    sorn::json::append_string(out, row.patt_code);
    append_key(out, "patt_name");
    sorn::json::append_string(out, row.patt_name);
    append_key(out, "pick_count");
    append_int(out, row.pick_count);
    append_key(out, "win_count");
    append_int(out, row.win_count);
    append_key(out, "lose_count");
    append_int(out, row.lose_count);
  });
}

void append_json(std::string& out, const std::vector<PatternStepStatsResult>& rows) {
  append_array(out, rows, [&out](const PatternStepStatsResult& row) {
    append_key(out, "patt_code", true);
    sorn::json::append_string(out, row.patt_code);
    append_key(out, "patt_name");
    sorn::json::append_string(out, row.patt_name);
    append_key(out, "max_steps");
    append_int(out, row.max_steps);
    append_key(out, "steps");
    out += '{';
    bool first = true;
    for (const auto& [index, entry] : row.steps) {
      if (!first) out += ',';
      first = false;
      out += '"';
      append_int(out, index);
      out += "\":{";
      append_step_entry(out, entry);
      out += '}';
    }
    out += '}';
  });
}

void append_json(std::string& out, const std::vector<ChunkCandidates>& rows) {
  append_array(out, rows, [&out](const ChunkCandidates& row) {
    append_key(out, "tid", true);
    sorn::json::append_string(out, row.tid);
    append_key(out, "a");
    sorn::json::append_string(out, row.a);
    append_key(out, "a_count");
    append_int(out, row.a_count);
    append_key(out, "b");
    sorn::json::append_string(out, row.b);
    append_key(out, "b_count");
    append_int(out, row.b_count);
  });
}

}  // namespace sorn_ruvu_lib::pattern_step
