// "baccarat.gameState": the shuffle start and the betting phases of a game
// (timer and bets open, bets closed, result), plus the scheduling of the
// delayed bets-closing-soon check.
#include "sorn/src/evo/bets_closing_soon.hpp"
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/analyzer/strategy/strategy_tasks.hpp"
#include "sorn/src/analyzer/strategy/frame_args.hpp"

#include "common/log/log.hpp"

namespace sorn_lib::evo {

using strategy::member_at;
using strategy::text_at;
using strategy::text_or_empty;
using strategy::unsigned_at;
using strategy::flag_at;
using strategy::game_signal_details;

namespace ws = infrastructure::ws_broadcast;

// Needs tableId and gameId; without either the frame yields nullopt.
strategy::ParseOutcome EvoStrategy::handle_game_frame(std::string_view url, std::uint64_t length,
                                                      const boost::json::value& args) const {
  const auto table_id = text_at(args, "tableId");
  const auto game_id = text_at(args, "gameId");
  if (!table_id || !game_id) return std::nullopt;
  const auto dealing = text_or_empty(args, "dealing");
  const bool burning = flag_at(args, "isBurning");
  const auto betting = text_or_empty(args, "betting");
  const auto seq = unsigned_at(args, "version");

  // Dealing while burning is the shuffle start: it is announced, and the game history is left
  // untouched.
  if (dealing == "Dealing" && burning) {
    SORN_LOG_INFO(kLogTarget, "[Evo] Shuffle started (gameState): table={}, seq={}", *table_id, seq);
    return result(url, length, announce_shuffle(*table_id, seq, true));
  }
  // Every other burning frame is dropped, and so is any dealing state besides Idle and Finished.
  if (burning || (dealing != "Idle" && dealing != "Finished")) return std::nullopt;

  SORN_LOG_INFO(kLogTarget, "[Evo] gameState: table={}, game_id={}, betting={}, dealing={}", *table_id, *game_id,
                betting, dealing);
  const bool broadcasting = options_.ws_broadcast_enabled;
  const bool closed = betting == "BetsClosed";
  const auto time_remaining = unsigned_at(args, "timeRemaining");
  // A closing-soon check is possible only while bets are not closed, more time remains than the
  // lead, and both the app handle and the result store are set.
  const bool may_schedule = !closed && time_remaining > kClosingSoonLeadMs && app_handle_ && ws_result_store_;
  // Looked up before the history lock; the registry is never taken under it.
  const auto signal_id = broadcasting || may_schedule ? signal_table_id(*table_id) : std::string();

  std::string_view signal_type;
  boost::json::value value;  // null for bets closed and a result without winner
  bool schedule = false;
  boost::json::object details;
  {
    auto history = game_history_->write();
    auto& entry = history.find_or_create(*table_id, *game_id);
    auto& game = entry.state;
    // Finished with bets closed is the result. An empty or missing winner leaves value null and
    // stores no result, yet the result message still goes out with no winner.
    if (closed && dealing == "Finished") {
      signal_type = "gameresult";
      std::optional<std::string> winner;
      const auto* game_data = member_at(args, "gameData");
      const auto* result_member = game_data ? member_at(*game_data, "result") : nullptr;
      if (auto word = result_member ? text_at(*result_member, "winner") : std::nullopt; word && !word->empty()) {
        winner.emplace(*word);
        game.set_gameresult_value(*winner, seq);
        value = *word;
      }
      if (broadcasting) broadcast_server_->broadcast(ws::game_result_message(signal_id, *game_id, winner));
    } else if (closed) {
      signal_type = "betsclosed";
      game.mark_betsclosed(seq);
      if (broadcasting)
        broadcast_server_->broadcast(ws::betting_phase_message(ws::BettingPhase::closed, signal_id, *game_id));
    } else {
      signal_type = "timer";
      // Whole seconds, truncated: 14999 ms gives "14".
      auto seconds = std::to_string(time_remaining / 1000);
      game.set_timer_value(seconds, seq);
      value = seconds;
      // Any other betting text is a timer frame; only BetsOpen also marks the open phase and
      // broadcasts it.
      if (betting == "BetsOpen") {
        game.mark_betsopen(seq);
        if (broadcasting)
          broadcast_server_->broadcast(ws::betting_phase_message(ws::BettingPhase::open, signal_id, *game_id));
      }
      // One check per game: a later timer frame of the same game adds none.
      schedule = may_schedule && !entry.closing_check_scheduled;
      if (schedule) entry.closing_check_scheduled = true;
    }
    details = game_signal_details(signal_type, *table_id, *game_id, game, history.table_games(*table_id));
  }

  // The timer message and the spawn both run after the history lock is released.
  if (signal_type == "timer") {
    if (broadcasting)
      broadcast_server_->broadcast(ws::timer_message(signal_id, *game_id, std::string(value.get_string())));
    if (schedule) {
      // The task gets its own copies of the ids and the url, plus the shared handles, because it
      // runs after this frame returns. It is passed the remaining time less the lead, which
      // may_schedule keeps above zero.
      analyzer::strategy::spawn_task(executor_, emit_bets_closing_soon(ClosingSoonCheck{
                                app_handle_, std::string(*table_id), std::string(*game_id), std::string(url),
                                signal_id, game_history_, ws_result_store_, broadcast_server_,
                                time_remaining - kClosingSoonLeadMs, seq, broadcasting}), "[Evo]", kLogTarget);
    }
  }

  // value is the winner word, the seconds text, or null.
  details.emplace("value", std::move(value));
  details.emplace("seq", seq);
  return result(url, length, std::move(details));
}

}  // namespace sorn_lib::evo
