/*
 * Keeps recent game states per table behind a shared mutex. table_games and to_json take a shared
 * lock, clear and clear_table an exclusive one, and Writer methods take no lock themselves.
 * find_or_create appends an entry for an unseen game id and drops the oldest entries once a table
 * holds more than kGamesPerTable, so each table's list runs oldest first. game_signal_details
 * packs one game and its table's games into a signal object.
 */
#include "sorn/src/analyzer/strategy/game_history.hpp"

#include "common/log/log.hpp"

#include <utility>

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
  auto& games = history_.tables_.update(table_id);
  for (auto& entry : games)
    if (entry.state.game_id == game_id) return entry;
  // A game id seen before returns its existing entry above, so each id appears at most once per
  // table.
  games.push_back(Entry{GameSignalState(std::string(table_id), std::string(game_id))});
  // Trimming from the front after the push drops the oldest games first, logging each removal.
  while (games.size() > kGamesPerTable) {
    SORN_LOG_INFO(history_.log_target_, "{} Removed old game from history: table={}, game_id={}", history_.tag_,
                  games.front().state.table_id, games.front().state.game_id);
    games.pop_front();
  }
  return games.back();
}

GameHistory::Entry* GameHistory::Writer::find(std::string_view table_id, std::string_view game_id) {
  // The const lookup is reused; the entry it returns lives in the history this Writer already
  // changes through find_or_create.
  return const_cast<Entry*>(history_.find_in(table_id, game_id));
}

const GameHistory::Games* GameHistory::Writer::games(std::string_view table_id) const {
  // std::as_const forces the const find, because a const Writer still holds a mutable reference to
  // the history.
  return std::as_const(history_.tables_).find(table_id);
}

std::vector<std::string> GameHistory::Writer::table_ids() const {
  std::vector<std::string> out;
  out.reserve(history_.tables_.size());
  history_.tables_.for_each([&](const std::string& table_id, const Games&) { out.push_back(table_id); });
  return out;
}

boost::json::array GameHistory::Writer::table_games(std::string_view table_id) const {
  const auto* games = std::as_const(history_.tables_).find(table_id);
  return games ? games_json(*games) : boost::json::array{};
}

const GameHistory::Entry* GameHistory::find_in(std::string_view table_id, std::string_view game_id) const {
  const auto* games = tables_.find(table_id);
  if (!games) return nullptr;
  for (const auto& entry : *games)
    if (entry.state.game_id == game_id) return &entry;
  return nullptr;
}

std::vector<GameSignalState> GameHistory::table_games(std::string_view table_id) const {
  // States are copied out under the shared lock, so callers hold no reference into the tables once
  // it is released.
  std::shared_lock lock(mutex_);
  std::vector<GameSignalState> out;
  if (const auto* games = tables_.find(table_id))
    for (const auto& entry : *games) out.push_back(entry.state);
  return out;
}

boost::json::object GameHistory::to_json() const {
  std::shared_lock lock(mutex_);
  boost::json::object out;
  tables_.for_each([&](const std::string& table_id, const Games& games) { out.emplace(table_id, games_json(games)); });
  return out;
}

void GameHistory::clear() {
  std::unique_lock lock(mutex_);
  tables_.clear();
}

bool GameHistory::clear_table(std::string_view table_id) {
  std::unique_lock lock(mutex_);
  // The erase result tells the caller whether the table had any history, which drives the reply's
  // success flag.
  return tables_.erase(table_id);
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
  // table_games is taken by value and moved in, so an array built by Writer::table_games is handed
  // over without a copy.
  out.emplace("table_games", std::move(table_games));
  return out;
}

}  // namespace sorn_lib::analyzer::strategy
