// Received frames of one game's life outside its betting phases: the
// balance, the start of a game, dealt cards and the burned card that ends a
// shuffle.
#include "sorn/src/analyzer/strategy/card_text.hpp"
#include "sorn/src/analyzer/value_helpers.hpp"
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/analyzer/strategy/frame_args.hpp"

#include "common/core/utf8.hpp"
#include "common/log/log.hpp"

#include <fmt/ranges.h>

#include <array>


namespace sorn_lib::evo {

using strategy::member_at;
using strategy::text_at;
using strategy::text_or_empty;
using strategy::unsigned_at;
using strategy::low32_at;
using strategy::card_text;
using strategy::game_signal_details;

namespace ws = infrastructure::ws_broadcast;

namespace {

// Collects the string entries of the hand's "cards" array, each turned into card text. A null
// hand, or a missing or non-array "cards", gives an empty list, and non-string entries are
// skipped.
std::vector<std::string> hand_cards(const boost::json::value* hand) {
  std::vector<std::string> out;
  const auto* cards = hand ? member_at(*hand, "cards") : nullptr;
  if (!cards || !cards->is_array()) return out;
  for (const auto& card : cards->get_array())
    if (card.is_string()) out.push_back(card_text(card.get_string()));
  return out;
}

// The log form of an optional text: Some("7") when present, None when absent.
std::string debug_text(const std::optional<std::string_view>& text) {
  return text ? fmt::format("Some(\"{}\")", *text) : std::string("None");
}

}  // namespace

// The table list goes before every balance; both reach each client in one
// write.
void EvoStrategy::publish_table_list_and_balance(double balance) const {
  // With broadcasting off, nothing is stored or sent. The table list is built first, both texts
  // are given to the server's setters, and then they are sent as one pair.
  if (!options_.ws_broadcast_enabled) return;
  const std::array texts{tables_.table_list_text(), ws::make_signal_text(ws::balance_message(balance))};
  broadcast_server_->set_table_list(texts[0]);
  broadcast_server_->set_balance(texts[1]);
  broadcast_server_->broadcast_together(texts);
}

// A numeric balance is taken as is. A text balance goes through balance_from_text, and an
// unparseable one yields nullopt without a log. Any other or missing value is logged at debug and
// dropped. The table list and balance are published before the details are built.
strategy::ParseOutcome EvoStrategy::handle_balance(std::string_view url, std::uint64_t length,
                                                   const boost::json::value& args) const {
  const auto* member = member_at(args, "balance");
  std::optional<double> balance;
  if (member && member->is_number()) {
    balance = member->to_number<double>();
  } else if (member && member->is_string()) {
    balance = analyzer::balance_from_text(member->get_string());
    if (!balance) return std::nullopt;
  } else {
    SORN_LOG_DEBUG(kLogTarget, "[Evo] WS balance: invalid or missing balance value in args");
    return std::nullopt;
  }
  SORN_LOG_INFO(kLogTarget, "[Evo] WS balance received: {}", *balance);

  publish_table_list_and_balance(*balance);

  boost::json::object details(2);
  details.emplace("filter", "balance");
  details.emplace("balance", *balance);
  return result(url, length, std::move(details));
}

// Needs tableId and gameId; without either the frame yields nullopt. gameNumber is optional, and
// only a present one is stored as the game value.
strategy::ParseOutcome EvoStrategy::handle_new_game(std::string_view url, std::uint64_t length,
                                                    const boost::json::value& args) const {
  const auto table_id = text_at(args, "tableId");
  const auto game_id = text_at(args, "gameId");
  if (!table_id || !game_id) return std::nullopt;
  const auto game_number = text_at(args, "gameNumber");
  const auto seq = unsigned_at(args, "shoeCardsOut");
  SORN_LOG_INFO(kLogTarget, "[Evo] newGame: table={}, game_id={}, gameNumber={}", *table_id, *game_id,
                debug_text(game_number));

  boost::json::object details;
  {
    // The write guard lives only inside these braces, so the history lock is released before
    // send_signal computes the signal table id.
    auto history = game_history_->write();
    auto& game = history.find_or_create(*table_id, *game_id).state;
    if (game_number) game.set_game_value(std::string(*game_number), seq);
    details = game_signal_details("game", *table_id, *game_id, game, history.table_games(*table_id));
  }

  std::optional<std::string> game_no;
  if (game_number) game_no.emplace(*game_number);
  send_signal([&] { return ws::new_game_message(signal_table_id(*table_id), *game_id, game_no); });

  // A frame without gameNumber reports a null value.
  details.emplace("value", game_number ? boost::json::value(*game_number) : boost::json::value(nullptr));
  details.emplace("seq", seq);
  return result(url, length, std::move(details));
}

// Needs tableId and gameId. Card and spot default to empty text, and the spot is lowercased so
// that "Player" and "player" select the same hand.
strategy::ParseOutcome EvoStrategy::handle_card_dealt(std::string_view url, std::uint64_t length,
                                                      const boost::json::value& args) const {
  const auto table_id = text_at(args, "tableId");
  const auto game_id = text_at(args, "gameId");
  if (!table_id || !game_id) return std::nullopt;
  const auto card = text_or_empty(args, "card");
  const auto spot = text_or_empty(args, "spot");
  const auto place = sorn::lower_case(spot);
  const auto version = unsigned_at(args, "version");

  const boost::json::value* game_data = member_at(args, "gameData");
  const auto* player_hand = game_data ? member_at(*game_data, "playerHand") : nullptr;
  const auto* banker_hand = game_data ? member_at(*game_data, "bankerHand") : nullptr;
  auto player_cards = hand_cards(player_hand);
  auto banker_cards = hand_cards(banker_hand);
  // A missing hand leaves its total at 0.
  const auto player_total = player_hand ? low32_at(*player_hand, "score") : 0;
  const auto banker_total = banker_hand ? low32_at(*banker_hand, "score") : 0;
  SORN_LOG_INFO(kLogTarget, "[Evo] cardDealt: table={}, game={}, card={}, spot={}, player={}({}), banker={}({})",
                *table_id, *game_id, card, spot, player_cards, player_total, banker_cards, banker_total);

  boost::json::object details;
  {
    auto history = game_history_->write();
    auto& game = history.find_or_create(*table_id, *game_id).state;
    // Each frame replaces both hands and both totals with the frame's full gameData rather than
    // appending the one dealt card, and it marks dealing as started.
    game.dealing_started = true;
    game.player_cards = std::move(player_cards);
    game.banker_cards = std::move(banker_cards);
    game.player_total = player_total;
    game.banker_total = banker_total;
    game.touch(version);
    details = game_signal_details("card", *table_id, *game_id, game, history.table_games(*table_id));
  }

  // This is the total of the hand named by the spot: spot "Banker" gives place "banker" and so
  // banker_total, while any other spot gives 0.
  const std::int32_t card_count = place == "player" ? player_total : place == "banker" ? banker_total : 0;
  details.emplace("place", place);
  details.emplace("sc", card);
  details.emplace("card_count", card_count);
  return result(url, length, std::move(details));
}

strategy::ParseOutcome EvoStrategy::handle_card_burned(std::string_view url, std::uint64_t length,
                                                       const boost::json::value& args) const {
  // Only tableId is required; a missing gameId is reported as empty text.
  const auto table_id = text_at(args, "tableId");
  if (!table_id) return std::nullopt;
  const auto version = unsigned_at(args, "version");
  const auto card = text_or_empty(args, "card");
  const auto game_id = text_or_empty(args, "gameId");

  SORN_LOG_INFO(kLogTarget, "[Evo] Shuffle ended (cardBurned): table={}, card={}, seq={}", *table_id, card,
                version);
  // false means a burned card ends the shuffle; it is the counterpart of the start announced from
  // a gameState frame.
  auto details = announce_shuffle(*table_id, version, false);
  details.emplace("card", card);
  details.emplace("game_id", game_id);
  return result(url, length, std::move(details));
}

boost::json::object EvoStrategy::announce_shuffle(std::string_view table_id, std::uint64_t seq,
                                                  bool shuffling) const {
  // The table's flag is set before all tables' states are copied to JSON and before the signal is
  // sent, so both already carry this change.
  shuffle_states_->set(table_id, shuffling);
  auto states = shuffle_states_->to_json();
  send_signal([&] { return ws::shuffling_message(shuffling, signal_table_id(table_id)); });

  boost::json::object details(8);
  details.emplace("filter", "shuffle_signal");
  // shuffling true gives "startshuffling" and false gives "endshuffling".
  details.emplace("signal_type", shuffling ? "startshuffling" : "endshuffling");
  details.emplace("table_id", table_id);
  details.emplace("seq", seq);
  details.emplace("shuffling", shuffling);
  details.emplace("shuffle_states", std::move(states));
  return details;
}

}  // namespace sorn_lib::evo
