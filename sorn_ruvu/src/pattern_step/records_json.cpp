/*
 * Writes the engine's reply records as compact JSON arrays appended to a caller's string, leaving
 * any text already in it untouched. Each public append_json hands append_array a per-row size
 * guess and a lambda that writes one record's opening brace and members in the struct's declared
 * order. append_array supplies the brackets, the commas between rows and each row's closing brace.
 * Strings go through sorn::json::append_string, integers through append_integer, and absent
 * optionals become null.
 */
#include "sorn_ruvu/src/pattern_step/records_json.hpp"

#include "common/json/writer.hpp"

#include <string_view>

namespace sorn_ruvu_lib::pattern_step {

namespace {

using namespace std::string_view_literals;
using sorn::json::append_integer;

// Writes "[{...},{...}]"; `write` appends one record's members, each piece
// starting with its own `{"key":` or `,"key":` so a row costs few appends.
template <class Row, class Write>
void append_array(std::string& out, const std::vector<Row>& rows, std::size_t row_size, Write write) {
  // Reserves two bytes for the brackets plus the row estimate: for example, 10 result rows at 112
  // bytes reserve 1122 more bytes. It is only a guess, and longer rows simply grow the string.
  out.reserve(out.size() + 2 + rows.size() * row_size);
  out += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A comma goes before every row but the first, so an empty vector gives "[]".
    if (i != 0) out += ',';
    write(rows[i]);
    // Writers open the record with `{"key":` but never close it; the brace is added here for every
    // row.
    out += '}';
  }
  out += ']';
}

void append_bool(std::string& out, bool value) { out += value ? "true"sv : "false"sv; }

// An absent value is written as null, never as false.
void append_optional_bool(std::string& out, const std::optional<bool>& value) {
  if (value) {
    append_bool(out, *value);
  } else {
    out += "null"sv;
  }
}

}  // namespace

void append_json(std::string& out, const std::vector<PatternStepResult>& rows) {
  append_array(out, rows, 112, [&out](const PatternStepResult& row) {
    out += R"({"patt_code":)"sv;
    sorn::json::append_string(out, row.patt_code);
    out += R"(,"d_step":)"sv;
    append_integer(out, row.d_step);
    out += R"(,"pending_bet":)"sv;
    // The bet is written as a one-character JSON string built from the optional's own byte, or as
    // null when no bet is pending.
    if (row.pending_bet) {
      sorn::json::append_string(out, std::string_view(&*row.pending_bet, 1));
    } else {
      out += "null"sv;
    }
    out += R"(,"is_pick":)"sv;
    append_bool(out, row.is_pick);
    out += R"(,"pick_display_step":)"sv;
    append_integer(out, row.pick_display_step);
    out += R"(,"last_result":)"sv;
    append_optional_bool(out, row.last_result);
  });
}

void append_json(std::string& out, const std::vector<PatternStats>& rows) {
  append_array(out, rows, 96, [&out](const PatternStats& row) {
    out += R"({"patt_code":)"sv;
    sorn::json::append_string(out, row.patt_code);
    out += R"(,"patt_name":)"sv;
    sorn::json::append_string(out, row.patt_name);
    out += R"(,"pick_count":)"sv;
    append_integer(out, row.pick_count);
    out += R"(,"win_count":)"sv;
    append_integer(out, row.win_count);
    out += R"(,"lose_count":)"sv;
    append_integer(out, row.lose_count);
  });
}

void append_json(std::string& out, const std::vector<PatternStepStatsResult>& rows) {
  append_array(out, rows, 96, [&out](const PatternStepStatsResult& row) {
    out += R"({"patt_code":)"sv;
    sorn::json::append_string(out, row.patt_code);
    out += R"(,"patt_name":)"sv;
    sorn::json::append_string(out, row.patt_name);
    out += R"(,"max_steps":)"sv;
    append_integer(out, row.max_steps);
    // JSON object keys must be strings, so each step index is quoted, as in "3":{"win_count":...}.
    // The std::map gives ascending index order.
    out += R"(,"steps":{)"sv;
    bool first = true;
    for (const auto& [index, entry] : row.steps) {
      // Only the first entry goes without a leading comma; an empty map gives "steps":{}.
      out += first ? "\""sv : ",\""sv;
      first = false;
      append_integer(out, index);
      out += R"(":{"win_count":)"sv;
      append_integer(out, entry.win_count);
      out += R"(,"draw_count":)"sv;
      append_integer(out, entry.draw_count);
      out += R"(,"lose_count":)"sv;
      append_integer(out, entry.lose_count);
      out += '}';
    }
    // This closes the steps object; the record's own brace comes from append_array.
    out += '}';
  });
}

void append_json(std::string& out, const std::vector<ChunkCandidates>& rows) {
  append_array(out, rows, 64, [&out](const ChunkCandidates& row) {
    out += R"({"tid":)"sv;
    sorn::json::append_string(out, row.tid);
    out += R"(,"a":)"sv;
    sorn::json::append_string(out, row.a);
    out += R"(,"a_count":)"sv;
    append_integer(out, row.a_count);
    out += R"(,"b":)"sv;
    sorn::json::append_string(out, row.b);
    out += R"(,"b_count":)"sv;
    append_integer(out, row.b_count);
  });
}

}  // namespace sorn_ruvu_lib::pattern_step
