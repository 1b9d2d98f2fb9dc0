// The strategy commands of evo: the table registry here, the game history
// and the statistics as both game strategies answer them.
#include "sorn/src/analyzer/strategy/game_commands.hpp"
#include "sorn/src/evo/evo_strategy.hpp"

#include "common/log/log.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace sorn_lib::evo {

// Answers the two registry commands itself and hands any other command to the shared game store
// commands. When neither knows the command, it fails with the command's name.
sorn::Result<boost::json::value> EvoStrategy::execute_command(std::string_view command,
                                                              const boost::json::value& params) const {
  if (command == "remove_inactive_tables") {
    auto removed = tables_.remove_inactive();
    SORN_LOG_INFO(kLogTarget, "[Evo] Removed {} inactive tables: {}", removed.size(), removed);
    // The table list is republished after the removal; broadcast_table_list only sends while
    // broadcasting is on.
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
  // An empty reply means the store commands do not know the command either, which falls through to
  // the error below.
  if (auto reply = strategy::run_store_command(command, params, *game_history_, *statistics_, "[Evo]", kLogTarget))
    return std::move(*reply);
  return sorn::fail(fmt::format("Strategy 'evo' does not support command '{}'", command));
}

}  // namespace sorn_lib::evo
