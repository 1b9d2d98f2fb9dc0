#pragma once
// The signal WebSocket's wire format. Messages towards clients are compact
// JSON objects with their members in ascending byte order (readers must not
// rely on that order, but clients compare texts byte for byte in practice);
// the builders below write them straight into a string without a DOM, as they
// run once per lobby frame. Client requests arrive as `ClientMessage`
// objects; a bet's `data` is a `BetData`.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::infrastructure::ws_broadcast {

// ---- server to client (the `WsMessage` envelope, named by `stype`) ----

struct TableListItem {
  std::string tid;    // the table id every other message carries as `table_id`
  std::string title;  // the table's name
  std::optional<std::string> tvid{};  // the lobby's video id, written only when known
};

// A road: columns of cell texts, oldest column first.
using Road = std::vector<std::vector<std::string>>;

// {"stype":"table_list","tables":[{"tid":..,"title":..,"tvid":..},..]}
std::string table_list_message(const std::vector<TableListItem>& tables);
// {"balance":1000.0,"stype":"balance"}
std::string balance_message(double balance);
// {"strategy":..,"stype":"strategy_info","tags":<any>,"user_id":..}
std::string strategy_info_message(std::string_view strategy, std::string_view user_id,
                                  const boost::json::value& tags);
// {"bead_plate":[[..]],"big_road":[[..]],"shoe":..,"stype":"shoe","table_id":..}
std::string shoe_message(std::string_view table_id, std::string_view shoe, const Road& big_road,
                         const Road& bead_plate);
// {"game_id":..,"game_no":<text|null>,"stype":"new-game","table_id":..}
std::string new_game_message(std::string_view table_id, std::string_view game_id,
                             const std::optional<std::string>& game_no);
// {"game_id":..,"stype":"timer","table_id":..,"value":<text|null>}
std::string timer_message(std::string_view table_id, std::string_view game_id,
                          const std::optional<std::string>& value);
// {"game_id":..,"stype":"gameresult","table_id":..,"value":<text|null>}
std::string game_result_message(std::string_view table_id, std::string_view game_id,
                                const std::optional<std::string>& value);

// The betting phases of one game: "betsopen", "betsclosingsoon", "betsclosed".
enum class BettingPhase { open, closing_soon, closed };
// {"game_id":..,"stype":<phase>,"table_id":..}
std::string betting_phase_message(BettingPhase phase, std::string_view table_id,
                                  std::string_view game_id);

// {"stype":"startshuffling"|"endshuffling","table_id":..}
std::string shuffling_message(bool started, std::string_view table_id);

// {"error":..,"game_id":..,"stype":"bet_result","success":false,"table_id":..}, or without
// "error" when there is no failure text.
std::string bet_result_message(std::string_view table_id, std::string_view game_id, bool success,
                               const std::optional<std::string>& error);
// {"gameId":..,"gameTime":..,"stype":"bet_rejected"}
std::string bet_rejected_message(std::string_view game_id, std::string_view game_time);

// ---- client to server ----

// A client frame the server acts on: {"ctype":"msg"|"bet","data":<any>}.
struct ClientMessage {
  enum class Kind { msg, bet };
  Kind kind;
  boost::json::value data;
};

// nullopt for a frame the server ignores: not JSON, no text `ctype`, an
// unknown `ctype`, or no `data`.
std::optional<ClientMessage> read_client_message(std::string_view text);

// The `data` of a bet request, read leniently: a text member of another type
// counts as empty; an amount counts only when it is a JSON integer that fits
// a signed 64-bit value (1000.0, "1000" and larger numbers count as absent).
// A value that is not an object has none of the members.
struct BetData {
  std::string table_id;     // tableId
  std::string game_id;      // gameId
  std::string game_no;      // gameNo
  std::optional<std::int64_t> balance;
  std::string action;       // "undo" takes a chip back
  std::optional<std::int64_t> player;
  std::optional<std::int64_t> banker;
  std::optional<std::int64_t> tie;
  std::optional<std::int64_t> player_pair;  // playerPair
  std::optional<std::int64_t> banker_pair;  // bankerPair
  std::string undo_bet_type;                // undoBetType
  std::optional<std::int64_t> undo_amount;  // undoAmount
};

BetData read_bet_data(const boost::json::value& data);

}  // namespace sorn_lib::infrastructure::ws_broadcast
