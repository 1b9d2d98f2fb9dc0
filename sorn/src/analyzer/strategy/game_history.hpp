#pragma once
// Each table's recent games, oldest first, at most three per table, behind
// one reader-writer lock; held in shared ownership so a delayed check can
// reach it after its frame was handled. Keyed by the table text as the
// frames carry it, for the most recently updated tables. Both game
// strategies keep one, each logging under its own tag and target.
#include "sorn/src/analyzer/strategy/game_signal_state.hpp"
#include "sorn/src/analyzer/strategy/recent_tables.hpp"

#include <boost/json/object.hpp>

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

class GameHistory {
 public:
  static constexpr std::size_t kGamesPerTable = 3;

  struct Entry {
    GameSignalState state;
    // A bets-closing-soon check was scheduled for this game: one per game.
    bool closing_check_scheduled = false;
  };
  using Games = std::deque<Entry>;

  // `tag` ("[Evo]") and `log_target` must outlive the history (literals).
  GameHistory(std::string_view tag, std::string_view log_target) : tag_(tag), log_target_(log_target) {}

  // Exclusive access for one frame's change; the lock is held until the
  // writer is gone.
  class Writer {
   public:
    explicit Writer(GameHistory& history) : history_(history), lock_(history.mutex_) {}
    // The table's game with this id, appended when missing; appending
    // beyond three drops the oldest (each drop logged). Counts as an update
    // of the table, even when only looked up.
    Entry& find_or_create(std::string_view table_id, std::string_view game_id);
    // nullptr when the table or the game is not kept.
    Entry* find(std::string_view table_id, std::string_view game_id);
    // nullptr when the table has no history.
    const Games* games(std::string_view table_id) const;
    // The tables that have a history, in key order.
    std::vector<std::string> table_ids() const;
    // The table's games, oldest first, as JSON records.
    boost::json::array table_games(std::string_view table_id) const;

   private:
    GameHistory& history_;
    std::unique_lock<std::shared_mutex> lock_;
  };

  Writer write() { return Writer(*this); }

  std::vector<GameSignalState> table_games(std::string_view table_id) const;
  // Table id -> its games as JSON records, oldest first.
  boost::json::object to_json() const;
  void clear();
  // Whether the table had a history.
  bool clear_table(std::string_view table_id);

 private:
  const Entry* find_in(std::string_view table_id, std::string_view game_id) const;

  std::string_view tag_;
  std::string_view log_target_;
  mutable std::shared_mutex mutex_;
  RecentTables<Games> tables_;
};

// The details every game-signal parse result carries: filter "game_signal",
// the kind, the frame's table and game, the game after the change, whether
// it is complete, and all of the table's kept games.
boost::json::object game_signal_details(std::string_view signal_type, std::string_view table_id,
                                        std::string_view game_id, const GameSignalState& game,
                                        boost::json::array table_games);

}  // namespace sorn_lib::analyzer::strategy
