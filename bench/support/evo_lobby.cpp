/*
 * Builds one lobby frame that lists tables 0 to tables-1, each with its id and its numbered name.
 */
#include "support/evo_lobby.hpp"

namespace sorn_bench {

std::string evo_table_id(int table) { return "tbl" + std::to_string(table); }

std::string available_tables_frame(int tables) {
  std::string lobby = R"({"type":"widget.availableTables","args":{"availableTables":[)";
  for (int t = 0; t < tables; ++t) {
    // Commas go only between entries; with tables 0 or less the array stays empty.
    if (t > 0) lobby += ',';
    lobby.append(R"({"tableId":")").append(evo_table_id(t)).append(R"(","tableName":"Speed Baccarat )");
    lobby.append(std::to_string(t)).append(R"("})");
  }
  return lobby + "]}}";
}

}  // namespace sorn_bench
