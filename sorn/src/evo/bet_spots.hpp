#pragma once
// The five bet spots of a baccarat table, in the game's own order, with the
// names the page protocol uses for them in chips maps and in chip logs.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace sorn_lib::evo {

enum class BetSpot : std::uint8_t { Player, Banker, Tie, PlayerPair, BankerPair };

inline constexpr std::array<BetSpot, 5> kBetSpots{BetSpot::Player, BetSpot::Banker, BetSpot::Tie,
                                                  BetSpot::PlayerPair, BetSpot::BankerPair};

// "Player", "Banker", "Tie", "PlayerPair", "BankerPair".
std::string_view spot_name(BetSpot spot);
// "BAC_Player", ... as the chip log's `code` names them.
std::string_view chip_code(BetSpot spot);

// The spot a client's `undoBetType` names, compared exactly ("player",
// "banker", "tie", "playerPair", "bankerPair"); any other text is Player.
BetSpot undo_bet_spot(std::string_view undo_bet_type);

// One optional amount per spot, indexed in spot order.
using SpotAmounts = std::array<std::optional<std::int64_t>, kBetSpots.size()>;

// Spot to amount; a spot missing from the map stands for 0.
using ChipTotals = std::map<BetSpot, std::int64_t>;

}  // namespace sorn_lib::evo
