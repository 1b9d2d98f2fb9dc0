// One game round on the lobby socket: the game and its timer, the betting
// phases, the cards, the result and the start of dealing. Each is recorded
// in the table's game history first; the opening and closing words then
// tell the signal clients, keyed by the resolved table id.
#include "sorn/src/analyzer/strategy/frame_args.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"
#include "sorn/src/prog/prog_strategy.hpp"
#include "sorn/src/prog/signal_text.hpp"

#include "common/core/utf8.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"

#include <fmt/ranges.h>


namespace sorn_lib::prog {

namespace ws = infrastructure::ws_broadcast;
using strategy::member_at;
using strategy::text_at;
using strategy::text_or_empty;

namespace {

// Gives an empty string when extract_game_id finds no id, so the message builders always receive a
// text.
std::string game_id_or_empty(std::string_view word, const boost::json::value& body) {
  return extract_game_id(word, body).value_or(std::string());
}

}  // namespace

// Records first. If record_game_signal gives nullopt, nothing is broadcast and no result is
// returned. `message` is called only while broadcasting is on, so otherwise no signal text is
// built. Example: word "betsopen" with body {"table":"T1","game":"G7"} records into T1's history,
// then builds the message for resolve_table_id("T1").
template <class Message>
strategy::ParseOutcome ProgStrategy::round_signal(std::string_view word, std::string_view url, std::uint64_t length,
                                                  const boost::json::value& body, Message&& message) const {
  auto details = record_game_signal(*game_history_, word, body);
  if (!details) return std::nullopt;
  if (options_.ws_broadcast_enabled)
    broadcast_server_->broadcast(message(resolve_table_id(text_or_empty(body, "table"))));
  return ws_result(url, length, std::move(*details));
}

strategy::ParseOutcome ProgStrategy::handle_game_signal(std::string_view url, std::uint64_t length,
                                                        const boost::json::value& body) const {
  // The lambdas capture body by reference; this works because round_signal calls them before it
  // returns.
  return round_signal("game", url, length, body, [&](const std::string& table_id) {
    return ws::new_game_message(table_id, game_id_or_empty("game", body), signal_value_text(body));
  });
}

strategy::ParseOutcome ProgStrategy::handle_timer_signal(std::string_view url, std::uint64_t length,
                                                         const boost::json::value& body) const {
  return round_signal("timer", url, length, body, [&](const std::string& table_id) {
    return ws::timer_message(table_id, game_id_or_empty("timer", body), signal_value_text(body));
  });
}

strategy::ParseOutcome ProgStrategy::handle_betsopen_signal(std::string_view url, std::uint64_t length,
                                                            const boost::json::value& body) const {
  return round_signal("betsopen", url, length, body, [&](const std::string& table_id) {
    return ws::betting_phase_message(ws::BettingPhase::open, table_id, game_id_or_empty("betsopen", body));
  });
}

strategy::ParseOutcome ProgStrategy::handle_betsclosingsoon_signal(std::string_view url, std::uint64_t length,
                                                                   const boost::json::value& body) const {
  return round_signal("betsclosingsoon", url, length, body, [&](const std::string& table_id) {
    return ws::betting_phase_message(ws::BettingPhase::closing_soon, table_id,
                                     game_id_or_empty("betsclosingsoon", body));
  });
}

strategy::ParseOutcome ProgStrategy::handle_betsclosed_signal(std::string_view url, std::uint64_t length,
                                                              const boost::json::value& body) const {
  return round_signal("betsclosed", url, length, body, [&](const std::string& table_id) {
    return ws::betting_phase_message(ws::BettingPhase::closed, table_id, game_id_or_empty("betsclosed", body));
  });
}

// The record keeps the value as received; only the message is upper-cased.
strategy::ParseOutcome ProgStrategy::handle_gameresult_signal(std::string_view url, std::uint64_t length,
                                                              const boost::json::value& body) const {
  return round_signal("gameresult", url, length, body, [&](const std::string& table_id) {
    auto value = signal_value_text(body);
    // An empty value stays empty; a value "b" goes out as "B".
    if (value) value = sorn::upper_case(*value);
    return ws::game_result_message(table_id, game_id_or_empty("gameresult", body), value);
  });
}

strategy::ParseOutcome ProgStrategy::handle_start_dealing(std::string_view url, std::uint64_t length,
                                                          const boost::json::value& body) const {
  // startDealing is recorded under its camel-case word and returns its details, but it is never
  // broadcast.
  auto details = record_game_signal(*game_history_, "startDealing", body);
  if (!details) return std::nullopt;
  return ws_result(url, length, std::move(*details));
}

// A card only joins a game an earlier signal created.
strategy::ParseOutcome ProgStrategy::handle_card_signal(std::string_view url, std::uint64_t length,
                                                        const boost::json::value& body) const {
  SORN_LOG_INFO(kLogTarget, "[Prog] handle_card_signal called, payload: {}", sorn::json::to_text(body));
  // The table must be a JSON text; any other type ends the signal here with a warning.
  const auto table = text_at(body, "table");
  if (!table) {
    SORN_LOG_WARN(kLogTarget, "[Prog] card signal: failed to extract table_id from payload");
    return std::nullopt;
  }
  const auto* game_field = member_at(body, "game");
  // A missing "game" field and a field that json_field_text cannot turn into text both end up here
  // as nullopt.
  const auto game_id = game_field ? json_field_text(*game_field) : std::nullopt;
  if (!game_id) {
    SORN_LOG_WARN(kLogTarget, "[Prog] card signal: failed to extract game_id from payload");
    return std::nullopt;
  }
  const auto seq = strategy::unsigned_at(body, "seq");
  const auto place = text_or_empty(body, "place");
  const auto code = text_or_empty(body, "sc");
  // Only table and game are required. A missing place or sc becomes an empty text, and seq and
  // cardCount take whatever unsigned_at and counter_value give for a missing key.
  const auto count = counter_value(member_at(body, "cardCount"));
  SORN_LOG_INFO(kLogTarget, "[Prog] Processing card signal: table={}, game_id={}, place={}, sc={}, cardCount={}",
                *table, *game_id, place, code, count);

  // Nine slots are reserved, one for each of the nine keys added below.
  boost::json::object details(9);
  std::vector<std::string> player_cards;
  std::vector<std::string> banker_cards;
  {
    auto writer = game_history_->write();
    const auto* games = writer.games(*table);
    // An unknown table is ignored, and the log lists the tables the history knows.
    if (!games) {
      SORN_LOG_WARN(kLogTarget,
                    "[Prog] card signal ignored: table '{}' not found in game_history. Available tables: {}",
                    *table, writer.table_ids());
      return std::nullopt;
    }
    auto* entry = writer.find(*table, *game_id);
    if (!entry) {
      std::vector<std::string> ids;
      for (const auto& kept : *games) ids.push_back(kept.state.game_id);
      SORN_LOG_WARN(kLogTarget, "[Prog] card signal ignored: game_id '{}' not found in table '{}'. Available games: {}",
                    *game_id, *table, ids);
      return std::nullopt;
    }
    auto& game = entry->state;
    // add_card changes the kept game in place, so later signals for this game see the card.
    game.add_card(place, code, count, seq);
    player_cards = game.player_cards;
    banker_cards = game.banker_cards;
    details.emplace("game_state", game.to_json());
    // table_games is read while the lock is still held, so it includes the card just added.
    details.emplace("table_games", writer.table_games(*table));
  }
  SORN_LOG_INFO(kLogTarget,
                "[Prog] card signal processed: table={}, game_id={}, place={}, sc={}, player_cards={}, "
                "banker_cards={}",
                *table, *game_id, place, code, player_cards, banker_cards);
  details.emplace("filter", "game_signal");
  details.emplace("signal_type", "card");
  details.emplace("table_id", *table);
  details.emplace("game_id", *game_id);
  details.emplace("place", place);
  details.emplace("sc", code);
  details.emplace("card_count", count);
  return ws_result(url, length, std::move(details));
}

}  // namespace sorn_lib::prog
