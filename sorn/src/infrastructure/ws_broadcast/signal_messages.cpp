/*
 * Builds the server-to-client JSON texts by appending straight into a string, and reads the two
 * kinds of client frame. Every builder starts from an empty string so that key() opens the object
 * with '{'. Each builder then writes its members by hand in ascending key order and closes with
 * '}'; a member added out of that order changes the bytes clients compare. read_client_message
 * checks the envelope, and read_bet_data pulls each field leniently from the data object.
 */
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

namespace sorn_lib::infrastructure::ws_broadcast {

namespace {

using sorn::json::append_string;

// Appends `,"key":` (or `{"key":` for the first member).
void key(std::string& out, std::string_view name) {
  // The output's emptiness is the only sign of the first member, so every builder must start from
  // an empty string and call key() before writing anything else, or the opening brace is lost.
  out.push_back(out.empty() ? '{' : ',');
  append_string(out, name);
  out.push_back(':');
}

void text_member(std::string& out, std::string_view name, std::string_view value) {
  key(out, name);
  append_string(out, value);
}

void optional_text_member(std::string& out, std::string_view name,
                          const std::optional<std::string>& value) {
  key(out, name);
  // An absent value still writes the member, as null, so the key set stays fixed: {"value":null},
  // never a missing member.
  if (value)
    append_string(out, *value);
  else
    out += "null";
}

void road_member(std::string& out, std::string_view name, const Road& road) {
  key(out, name);
  out.push_back('[');
  // Writes nested arrays column by column: a road of two columns holding "a" and then "b","c"
  // gives [["a"],["b","c"]], and an empty road gives [].
  for (std::size_t c = 0; c < road.size(); ++c) {
    if (c) out.push_back(',');
    out.push_back('[');
    for (std::size_t i = 0; i < road[c].size(); ++i) {
      if (i) out.push_back(',');
      append_string(out, road[c][i]);
    }
    out.push_back(']');
  }
  out.push_back(']');
}

std::string game_message(std::string_view stype, std::string_view table_id,
                         std::string_view game_id) {
  // Keys go game_id, stype, table_id, and value sorts after table_id, so game_value_message
  // appends it last.
  std::string out;
  text_member(out, "game_id", game_id);
  text_member(out, "stype", stype);
  text_member(out, "table_id", table_id);
  out.push_back('}');
  return out;
}

std::string game_value_message(std::string_view stype, std::string_view table_id,
                               std::string_view game_id, const std::optional<std::string>& value) {
  std::string out;
  text_member(out, "game_id", game_id);
  text_member(out, "stype", stype);
  text_member(out, "table_id", table_id);
  optional_text_member(out, "value", value);
  out.push_back('}');
  return out;
}

std::string read_text(const boost::json::object& data, std::string_view name) {
  const auto* found = data.if_contains(name);
  if (found == nullptr || !found->is_string()) return {};
  return std::string(found->get_string());
}

// The parser keeps an integer that fits 64 signed bits as int64; larger ones
// become uint64 and anything with a fraction or exponent a double.
std::optional<std::int64_t> read_integer(const boost::json::object& data, std::string_view name) {
  const auto* found = data.if_contains(name);
  if (found == nullptr || !found->is_int64()) return std::nullopt;
  return found->get_int64();
}

}  // namespace

std::string table_list_message(const std::vector<TableListItem>& tables) {
  std::string out;
  text_member(out, "stype", "table_list");
  key(out, "tables");
  out.push_back('[');
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i) out.push_back(',');
    // The inner table objects bypass key() because the output is no longer empty. Their literal
    // keys tid, title and tvid keep ascending order, and tvid is left out entirely when unknown
    // instead of being written as null.
    out += "{\"tid\":";
    append_string(out, tables[i].tid);
    out += ",\"title\":";
    append_string(out, tables[i].title);
    if (tables[i].tvid) {
      out += ",\"tvid\":";
      append_string(out, *tables[i].tvid);
    }
    out.push_back('}');
  }
  out += "]}";
  return out;
}

std::string balance_message(double balance) {
  std::string out;
  // "balance" sorts before "stype", so the number is written first.
  key(out, "balance");
  sorn::json::append_double(out, balance);
  text_member(out, "stype", "balance");
  out.push_back('}');
  return out;
}

std::string strategy_info_message(std::string_view strategy, std::string_view user_id,
                                  const boost::json::value& tags) {
  std::string out;
  text_member(out, "strategy", strategy);
  text_member(out, "stype", "strategy_info");
  key(out, "tags");
  // tags goes in as whatever JSON value it is, serialised by the shared writer.
  sorn::json::append_text(out, tags);
  text_member(out, "user_id", user_id);
  out.push_back('}');
  return out;
}

std::string shoe_message(std::string_view table_id, std::string_view shoe, const Road& big_road,
                         const Road& bead_plate) {
  std::string out;
  // Ascending order puts both roads before the text members: bead_plate, big_road, shoe, stype,
  // table_id.
  road_member(out, "bead_plate", bead_plate);
  road_member(out, "big_road", big_road);
  text_member(out, "shoe", shoe);
  text_member(out, "stype", "shoe");
  text_member(out, "table_id", table_id);
  out.push_back('}');
  return out;
}

std::string new_game_message(std::string_view table_id, std::string_view game_id,
                             const std::optional<std::string>& game_no) {
  std::string out;
  text_member(out, "game_id", game_id);
  optional_text_member(out, "game_no", game_no);
  text_member(out, "stype", "new-game");
  text_member(out, "table_id", table_id);
  out.push_back('}');
  return out;
}

std::string timer_message(std::string_view table_id, std::string_view game_id,
                          const std::optional<std::string>& value) {
  return game_value_message("timer", table_id, game_id, value);
}

std::string game_result_message(std::string_view table_id, std::string_view game_id,
                                const std::optional<std::string>& value) {
  return game_value_message("gameresult", table_id, game_id, value);
}

std::string betting_phase_message(BettingPhase phase, std::string_view table_id,
                                  std::string_view game_id) {
  // closed, and any value that matches no case, leaves the switch and gives "betsclosed".
  switch (phase) {
    case BettingPhase::open:
      return game_message("betsopen", table_id, game_id);
    case BettingPhase::closing_soon:
      return game_message("betsclosingsoon", table_id, game_id);
    case BettingPhase::closed:
      break;
  }
  return game_message("betsclosed", table_id, game_id);
}

std::string shuffling_message(bool started, std::string_view table_id) {
  std::string out;
  text_member(out, "stype", started ? "startshuffling" : "endshuffling");
  text_member(out, "table_id", table_id);
  out.push_back('}');
  return out;
}

std::string bet_result_message(std::string_view table_id, std::string_view game_id, bool success,
                               const std::optional<std::string>& error) {
  std::string out;
  // "error" sorts first, so it comes before game_id when present; with no error the object starts
  // at game_id.
  if (error) text_member(out, "error", *error);
  text_member(out, "game_id", game_id);
  text_member(out, "stype", "bet_result");
  key(out, "success");
  // success is a JSON boolean literal, not a text.
  out += success ? "true" : "false";
  text_member(out, "table_id", table_id);
  out.push_back('}');
  return out;
}

std::string bet_rejected_message(std::string_view game_id, std::string_view game_time) {
  std::string out;
  // These keys are camelCase, unlike the other messages, and are still in ascending byte order.
  text_member(out, "gameId", game_id);
  text_member(out, "gameTime", game_time);
  text_member(out, "stype", "bet_rejected");
  out.push_back('}');
  return out;
}

std::optional<ClientMessage> read_client_message(std::string_view text) {
  auto parsed = sorn::json::parse_value(text);
  // The parse result is checked before it is dereferenced, and only a JSON object is looked into.
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  auto& object = parsed->get_object();
  const auto* ctype = object.if_contains("ctype");
  if (ctype == nullptr || !ctype->is_string()) return std::nullopt;
  ClientMessage::Kind kind;
  // ctype must match exactly; "Bet" or "bets" gives nullopt.
  if (ctype->get_string() == "msg")
    kind = ClientMessage::Kind::msg;
  else if (ctype->get_string() == "bet")
    kind = ClientMessage::Kind::bet;
  else
    return std::nullopt;
  auto data = object.find("data");
  if (data == object.end()) return std::nullopt;
  // data is taken out of the parsed object with its JSON type unchecked; read_bet_data deals with
  // a non-object later.
  return ClientMessage{kind, std::move(data->value())};
}

BetData read_bet_data(const boost::json::value& data) {
  BetData bet;
  const auto* object = data.if_object();
  // A non-object leaves every field empty or nullopt, so the caller cannot tell it from an object
  // with no members.
  if (object == nullptr) return bet;
  bet.table_id = read_text(*object, "tableId");
  bet.game_id = read_text(*object, "gameId");
  bet.game_no = read_text(*object, "gameNo");
  // Text fields and amount fields have different empty states: an absent text is "" and an absent
  // amount is nullopt, so 0 is a real amount.
  bet.balance = read_integer(*object, "balance");
  bet.action = read_text(*object, "action");
  bet.player = read_integer(*object, "player");
  bet.banker = read_integer(*object, "banker");
  bet.tie = read_integer(*object, "tie");
  bet.player_pair = read_integer(*object, "playerPair");
  bet.banker_pair = read_integer(*object, "bankerPair");
  bet.undo_bet_type = read_text(*object, "undoBetType");
  bet.undo_amount = read_integer(*object, "undoAmount");
  return bet;
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
