#include "sorn/src/analyzer/strategy/game_history.hpp"

#include "common/log/log.hpp"

#include <algorithm>

namespace sorn_lib::analyzer::strategy {
namespace {

boost::json::array games_json(const GameHistory::Games& games) {
  boost::json::array out;
  out.reserve(games.size());
  for (const auto& entry : games) out.emplace_back(entry.state.to_json());
  return out;
}

}  // namespace

GameHistory::Entry& GameHistory::Writer::find_or_create(std::string_view table_id, std::string_view game_id) {
  auto it = history_.tables_.find(table_id);
  if (it == history_.tables_.end()) it = history_.tables_.emplace(std::string(table_id), Games{}).first;
  auto& games = it->second;
  for (auto& entry : games)
    if (entry.state.game_id == game_id) return entry;
  games.push_back(Entry{GameSignalState(std::string(table_id), std::string(game_id))});
  while (games.size() > kGamesPerTable) {
    SORN_LOG_INFO(history_.log_target_, "{} Removed old game from history: table={}, game_id={}", history_.tag_,
                  games.front().state.table_id, games.front().state.game_id);
    games.pop_front();
  }
  return games.back();
}

GameHistory::Entry* GameHistory::Writer::find(std::string_view table_id, std::string_view game_id) {
  return const_cast<Entry*>(history_.find_in(table_id, game_id));
}

const GameHistory::Games* GameHistory::Writer::games(std::string_view table_id) const {
  auto it = history_.tables_.find(table_id);
  return it == history_.tables_.end() ? nullptr : &it->second;
}

std::vector<std::string> GameHistory::Writer::table_ids() const {
  std::vector<std::string> out;
  out.reserve(history_.tables_.size());
  for (const auto& [table_id, games] : history_.tables_) out.push_back(table_id);
  return out;
}

boost::json::array GameHistory::Writer::table_games(std::string_view table_id) const {
  auto it = history_.tables_.find(table_id);
  return it == history_.tables_.end() ? boost::json::array{} : games_json(it->second);
}

const GameHistory::Entry* GameHistory::find_in(std::string_view table_id, std::string_view game_id) const {
  auto it = tables_.find(table_id);
  if (it == tables_.end()) return nullptr;
  for (const auto& entry : it->second)
    if (entry.state.game_id == game_id) return &entry;
  return nullptr;
}

std::vector<GameSignalState> GameHistory::table_games(std::string_view table_id) const {
  std::shared_lock lock(mutex_);
  std::vector<GameSignalState> out;
  if (auto it = tables_.find(table_id); it != tables_.end())
    for (const auto& entry : it->second) out.push_back(entry.state);
  return out;
}

boost::json::object GameHistory::to_json() const {
  std::shared_lock lock(mutex_);
  boost::json::object out;
  for (const auto& [table_id, games] : tables_) out.emplace(table_id, games_json(games));
  return out;
}

void GameHistory::clear() {
  std::unique_lock lock(mutex_);
  tables_.clear();
}

bool GameHistory::clear_table(std::string_view table_id) {
  std::unique_lock lock(mutex_);
  auto it = tables_.find(table_id);
  if (it == tables_.end()) return false;
  tables_.erase(it);
  return true;
}

boost::json::object game_signal_details(std::string_view signal_type, std::string_view table_id,
                                        std::string_view game_id, const GameSignalState& game,
                                        boost::json::array table_games) {
  boost::json::object out(10);
  out.emplace("filter", "game_signal");
  out.emplace("signal_type", signal_type);
  out.emplace("table_id", table_id);
  out.emplace("game_id", game_id);
  out.emplace("game_state", game.to_json());
  out.emplace("is_complete", game.is_complete());
  out.emplace("table_games", std::move(table_games));
  return out;
}

}  // namespace sorn_lib::analyzer::strategy
