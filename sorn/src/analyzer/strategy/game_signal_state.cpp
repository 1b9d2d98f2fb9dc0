/*
 * Implements the per-game record. Each mutator sets one piece of state and ends in touch(), which
 * keeps last_seq at the highest sequence seen and restamps updated_at. to_json and
 * ShoeSummary::to_json write the fields out in a fixed order.
 */
#include "sorn/src/analyzer/strategy/game_signal_state.hpp"

#include "sorn/src/analyzer/strategy/card_text.hpp"

#include "common/log/log.hpp"
#include "common/time/rfc3339.hpp"

#include <algorithm>

namespace sorn_lib::analyzer::strategy {
namespace {

// An absent value is written as JSON null rather than left out, so every record carries the same
// keys.
boost::json::value optional_text(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

boost::json::array text_list(const std::vector<std::string>& texts) {
  boost::json::array out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.emplace_back(text);
  return out;
}

}  // namespace

// updated_at is copied from created_at, which is initialised first because it is declared first,
// so both stamps of a new record are equal.
GameSignalState::GameSignalState(std::string table, std::string game)
    : table_id(std::move(table)), game_id(std::move(game)), created_at(sorn::time::now_rfc3339_utc()),
      updated_at(created_at) {}

void GameSignalState::touch(std::uint64_t seq) {
  // Out-of-order frames never lower last_seq: after seq 7, touch(5) keeps 7, though updated_at
  // still moves to now.
  last_seq = std::max(last_seq, seq);
  updated_at = sorn::time::now_rfc3339_utc();
}

void GameSignalState::mark_betsopen(std::uint64_t seq) {
  betsopen_received = true;
  touch(seq);
}

void GameSignalState::mark_betsclosingsoon(std::uint64_t seq) {
  betsclosingsoon_received = true;
  touch(seq);
}

void GameSignalState::mark_betsclosed(std::uint64_t seq) {
  betsclosed_received = true;
  touch(seq);
}

void GameSignalState::set_timer_value(std::string value, std::uint64_t seq) {
  timer_value = std::move(value);
  touch(seq);
}

void GameSignalState::set_gameresult_value(std::string value, std::uint64_t seq) {
  gameresult_value = std::move(value);
  touch(seq);
}

void GameSignalState::set_game_value(std::string value, std::uint64_t seq) {
  game_value = std::move(value);
  touch(seq);
}

void GameSignalState::start_dealing(std::uint64_t seq) {
  // Clearing first means a second dealing start for the same game begins with empty hands instead
  // of adding to the old ones.
  player_cards.clear();
  banker_cards.clear();
  player_total = 0;
  banker_total = 0;
  dealing_started = true;
  touch(seq);
}

void GameSignalState::add_card(std::string_view place, std::string_view code, std::int32_t total,
                               std::uint64_t seq) {
  if (place == "player") {
    player_cards.push_back(card_text(code));
    // The total is taken from the frame as it is, not summed from the stored cards.
    player_total = total;
  } else if (place == "banker") {
    banker_cards.push_back(card_text(code));
    banker_total = total;
  } else {
    // The card is not stored in either hand.
    SORN_LOG_WARN("sorn_lib::analyzer::strategy::game_signal_state", "[GameSignalState] Unknown place type: {}",
                  place);
  }
  touch(seq);
}

bool GameSignalState::is_complete() const {
  // The dealing flag and the cards play no part here, so a game can be complete with empty hands.
  return game_value && timer_value && gameresult_value && betsopen_received && betsclosingsoon_received &&
         betsclosed_received;
}

boost::json::object GameSignalState::to_json() const {
  // Room for the 16 keys up front; the keys keep this insertion order within the object.
  boost::json::object out(16);
  out.emplace("table_id", table_id);
  out.emplace("game_id", game_id);
  out.emplace("game_value", optional_text(game_value));
  out.emplace("timer_value", optional_text(timer_value));
  out.emplace("betsopen_received", betsopen_received);
  out.emplace("betsclosingsoon_received", betsclosingsoon_received);
  out.emplace("betsclosed_received", betsclosed_received);
  out.emplace("gameresult_value", optional_text(gameresult_value));
  // last_seq stays an unsigned JSON integer.
  out.emplace("last_seq", last_seq);
  out.emplace("created_at", created_at);
  out.emplace("updated_at", updated_at);
  out.emplace("dealing_started", dealing_started);
  out.emplace("player_cards", text_list(player_cards));
  out.emplace("banker_cards", text_list(banker_cards));
  out.emplace("player_total", player_total);
  out.emplace("banker_total", banker_total);
  return out;
}

boost::json::object ShoeSummary::to_json() const {
  // Room for the six counters; the keys keep this insertion order.
  boost::json::object out(6);
  out.emplace("total_games", total_games);
  out.emplace("player_win_counter", player_win_counter);
  out.emplace("banker_win_counter", banker_win_counter);
  out.emplace("tie_counter", tie_counter);
  out.emplace("player_pair_counter", player_pair_counter);
  out.emplace("banker_pair_counter", banker_pair_counter);
  return out;
}

}  // namespace sorn_lib::analyzer::strategy
