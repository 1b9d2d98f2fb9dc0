#pragma once
// The evo lobby the benches play on the fake game site: tables "tbl0",
// "tbl1", ... named "Speed Baccarat 0", ... in one "widget.availableTables"
// frame (the page subscribes to the first).
#include <string>

namespace sorn_bench {

std::string evo_table_id(int table);
std::string available_tables_frame(int tables);

}  // namespace sorn_bench
