#pragma once
// The strategy commands both game strategies answer, in their order.
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

inline std::vector<std::string_view> game_strategy_commands() {
  return {"remove_inactive_tables", "get_tables_snapshot",      "get_game_history",
          "get_table_game_history", "clear_game_history",       "clear_table_game_history",
          "get_statistic_data",     "get_table_statistic",      "clear_statistic"};
}

}  // namespace sorn_lib::analyzer::strategy
