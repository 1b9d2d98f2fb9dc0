#pragma once
// The messages the game page itself sends when a player clicks chips, built
// so the bet handler can send them through the page's own socket: the game
// commands baccarat.playerBetRequest, baccarat.setChips and baccarat.undo and
// the client log CLIENT_BET_CHIP. Each builder returns one compact JSON text
// with keys in ascending byte order, reads the clock once (the same
// millisecond count in `replyId` and `timestamp`) and draws fresh ids. They
// share nothing and cannot fail; callers decide which amounts reach them.
#include "sorn/src/evo/bet_spots.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn_lib::evo {

// A bet request placing the present amounts.
std::string build_bet_request_message(std::string_view table_id, std::string_view game_id,
                                      const SpotAmounts& amounts);
// The page's running chips of the game: entries above zero only.
std::string build_set_chips_message(std::string_view table_id, std::string_view game_id, const ChipTotals& chips);
// The chip log of a bet.
std::string build_bet_chip_log_message(std::string_view table_id, std::string_view game_id,
                                       std::string_view game_time, std::int64_t balance,
                                       const SpotAmounts& amounts);
// A bet request taking the last chip back.
std::string build_undo_request_message(std::string_view table_id, std::string_view game_id);
std::string build_undo_message(std::string_view table_id, std::string_view game_id);
// The chip log of an undo: `undo_bet_type` as the client named it, `chips`
// the totals left afterwards (entries above zero are logged).
std::string build_undo_chip_log_message(std::string_view table_id, std::string_view game_id,
                                        std::string_view game_time, std::int64_t balance,
                                        std::string_view undo_bet_type, std::int64_t undo_amount,
                                        const ChipTotals& chips);

}  // namespace sorn_lib::evo
