// The strategy commands of evo: reading and clearing the table registry,
// the game history and the statistics.
#include "sorn/src/evo/evo_strategy.hpp"

#include "common/log/log.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace sorn_lib::evo {
namespace {

using Reply = sorn::Result<boost::json::value>;

std::optional<std::string_view> table_id_param(const boost::json::value& params) {
  const auto* object = params.if_object();
  const auto* id = object ? object->if_contains("table_id") : nullptr;
  if (!id || !id->is_string()) return std::nullopt;
  return std::string_view(id->get_string());
}

Reply missing_table_id() { return sorn::fail("Missing 'table_id' parameter"); }

}  // namespace

sorn::Result<boost::json::value> EvoStrategy::execute_command(std::string_view command,
                                                              const boost::json::value& params) const {
  if (command == "remove_inactive_tables") {
    auto removed = tables_.remove_inactive();
    SORN_LOG_INFO(kLogTarget, "[Evo] Removed {} inactive tables: {}", removed.size(), removed);
    broadcast_table_list();
    boost::json::array keys;
    for (auto& key : removed) keys.emplace_back(key);
    return boost::json::value{{"removed_count", removed.size()}, {"removed_keys", std::move(keys)}, {"success", true}};
  }
  if (command == "get_tables_snapshot") {
    boost::json::array tables;
    for (const auto& record : tables_.snapshot()) tables.emplace_back(record.to_json());
    return boost::json::value{{"success", true}, {"tables", std::move(tables)}};
  }
  if (command == "get_game_history")
    return boost::json::value{{"game_history", game_history_->to_json()}, {"success", true}};
  if (command == "get_table_game_history") {
    auto table_id = table_id_param(params);
    if (!table_id) return missing_table_id();
    boost::json::array games;
    for (const auto& game : game_history_->table_games(*table_id)) games.emplace_back(game.to_json());
    return boost::json::value{{"games", std::move(games)}, {"success", true}, {"table_id", *table_id}};
  }
  if (command == "clear_game_history") {
    game_history_->clear();
    SORN_LOG_INFO(kLogTarget, "[Evo] Game history cleared");
    return boost::json::value{{"message", "All game history cleared"}, {"success", true}};
  }
  if (command == "clear_table_game_history") {
    auto table_id = table_id_param(params);
    if (!table_id) return missing_table_id();
    const bool had = game_history_->clear_table(*table_id);
    if (had) SORN_LOG_INFO(kLogTarget, "[Evo] Game history cleared for table: {}", *table_id);
    auto message = had ? fmt::format("Game history cleared for table: {}", *table_id)
                       : fmt::format("No game history found for table: {}", *table_id);
    return boost::json::value{{"message", message}, {"success", had}, {"table_id", *table_id}};
  }
  if (command == "get_statistic_data")
    return boost::json::value{{"statistic", statistics_->to_json()}, {"success", true}};
  if (command == "get_table_statistic") {
    auto table_id = table_id_param(params);
    if (!table_id) return missing_table_id();
    auto snapshot = statistics_->get(*table_id);
    return boost::json::value{{"statistic", snapshot ? boost::json::value(snapshot->to_json()) : nullptr},
                              {"success", snapshot.has_value()},
                              {"table_id", *table_id}};
  }
  if (command == "clear_statistic") {
    statistics_->clear();
    SORN_LOG_INFO(kLogTarget, "[Evo] Statistic data cleared");
    return boost::json::value{{"message", "All statistic data cleared"}, {"success", true}};
  }
  return sorn::fail(fmt::format("Strategy 'evo' does not support command '{}'", command));
}

}  // namespace sorn_lib::evo
