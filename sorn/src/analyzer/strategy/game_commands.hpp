#pragma once
// The strategy commands both game strategies answer, in their order, and
// the ones they answer alike from the same stores: the game history and the
// statistics. The table commands depend on each strategy's own registry.
#include "sorn/src/analyzer/strategy/game_history.hpp"
#include "sorn/src/analyzer/strategy/statistics_store.hpp"

#include "common/core/result.hpp"

#include <boost/json/value.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

inline std::vector<std::string_view> game_strategy_commands() {
  return {"remove_inactive_tables", "get_tables_snapshot",      "get_game_history",
          "get_table_game_history", "clear_game_history",       "clear_table_game_history",
          "get_statistic_data",     "get_table_statistic",      "clear_statistic"};
}

// The parameters' text `table_id`; nullopt when missing, of another type, or
// when the parameters are not an object.
std::optional<std::string_view> table_id_param(const boost::json::value& params);

// Runs a history or statistic command; nullopt for any other name. Clearing
// logs "{tag} ..." under `log_target`.
std::optional<sorn::Result<boost::json::value>> run_store_command(std::string_view command,
                                                                  const boost::json::value& params,
                                                                  GameHistory& history, StatisticsStore& statistics,
                                                                  std::string_view tag, std::string_view log_target);

}  // namespace sorn_lib::analyzer::strategy
