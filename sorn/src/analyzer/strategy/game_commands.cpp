/*
 * Answers the history and statistic commands shared by both game strategies. run_store_command
 * compares the command against each known name in turn and returns a reply object built from the
 * stores, or nullopt for names it does not own. Per-table commands first read table_id through
 * table_id_param and fail with one message when it is absent. For the per-table clear and
 * statistic, success reports whether the table had data.
 */
#include "sorn/src/analyzer/strategy/game_commands.hpp"

#include "common/log/log.hpp"

#include <fmt/format.h>

namespace sorn_lib::analyzer::strategy {

std::optional<std::string_view> table_id_param(const boost::json::value& params) {
  const auto* object = params.if_object();
  const auto* id = object ? object->if_contains("table_id") : nullptr;
  if (!id || !id->is_string()) return std::nullopt;
  // The view points into params, so it must not outlive them.
  return std::string_view(id->get_string());
}

std::optional<sorn::Result<boost::json::value>> run_store_command(std::string_view command,
                                                                  const boost::json::value& params,
                                                                  GameHistory& history, StatisticsStore& statistics,
                                                                  std::string_view tag, std::string_view log_target) {
  using Reply = sorn::Result<boost::json::value>;
  // One failing reply, shared by the three commands that need a table id.
  const auto missing_table_id = [] { return Reply(sorn::fail("Missing 'table_id' parameter")); };
  if (command == "get_game_history")
    return Reply(boost::json::value{{"game_history", history.to_json()}, {"success", true}});
  if (command == "get_table_game_history") {
    auto table_id = table_id_param(params);
    if (!table_id) return missing_table_id();
    boost::json::array games;
    // A table with no history gives an empty games array, with success still true.
    for (const auto& game : history.table_games(*table_id)) games.emplace_back(game.to_json());
    return Reply(boost::json::value{{"games", std::move(games)}, {"success", true}, {"table_id", *table_id}});
  }
  if (command == "clear_game_history") {
    history.clear();
    SORN_LOG_INFO(log_target, "{} Game history cleared", tag);
    return Reply(boost::json::value{{"message", "All game history cleared"}, {"success", true}});
  }
  if (command == "clear_table_game_history") {
    auto table_id = table_id_param(params);
    if (!table_id) return missing_table_id();
    // Logged only when something was removed. A missing table still gets a reply, with success
    // false.
    const bool had = history.clear_table(*table_id);
    if (had) SORN_LOG_INFO(log_target, "{} Game history cleared for table: {}", tag, *table_id);
    auto message = had ? fmt::format("Game history cleared for table: {}", *table_id)
                       : fmt::format("No game history found for table: {}", *table_id);
    return Reply(boost::json::value{{"message", message}, {"success", had}, {"table_id", *table_id}});
  }
  if (command == "get_statistic_data")
    return Reply(boost::json::value{{"statistic", statistics.to_json()}, {"success", true}});
  if (command == "get_table_statistic") {
    auto table_id = table_id_param(params);
    if (!table_id) return missing_table_id();
    auto snapshot = statistics.get(*table_id);
    // Missing statistics are written as a null statistic with success false, not as a failed
    // Result.
    return Reply(boost::json::value{{"statistic", snapshot ? boost::json::value(snapshot->to_json()) : nullptr},
                                    {"success", snapshot.has_value()},
                                    {"table_id", *table_id}});
  }
  if (command == "clear_statistic") {
    statistics.clear();
    SORN_LOG_INFO(log_target, "{} Statistic data cleared", tag);
    return Reply(boost::json::value{{"message", "All statistic data cleared"}, {"success", true}});
  }
  // Any other name, including remove_inactive_tables and get_tables_snapshot from the command
  // list, gives nullopt.
  return std::nullopt;
}

}  // namespace sorn_lib::analyzer::strategy
