/*
 * Maps each bet spot to its display name and to its chip code, and maps a client's undo type text
 * back to a spot.
 */
#include "sorn/src/evo/bet_spots.hpp"

namespace sorn_lib::evo {

std::string_view spot_name(BetSpot spot) {
  switch (spot) {
    case BetSpot::Player: return "Player";
    case BetSpot::Banker: return "Banker";
    case BetSpot::Tie: return "Tie";
    case BetSpot::PlayerPair: return "PlayerPair";
    case BetSpot::BankerPair: return "BankerPair";
  }
  // Only reached for a value outside the five enumerators, which falls back to Player's name;
  // chip_code below does the same with Player's code.
  return "Player";
}

std::string_view chip_code(BetSpot spot) {
  switch (spot) {
    case BetSpot::Player: return "BAC_Player";
    case BetSpot::Banker: return "BAC_Banker";
    case BetSpot::Tie: return "BAC_Tie";
    case BetSpot::PlayerPair: return "BAC_PlayerPair";
    case BetSpot::BankerPair: return "BAC_BankerPair";
  }
  return "BAC_Player";
}

BetSpot undo_bet_spot(std::string_view undo_bet_type) {
  if (undo_bet_type == "banker") return BetSpot::Banker;
  if (undo_bet_type == "tie") return BetSpot::Tie;
  if (undo_bet_type == "playerPair") return BetSpot::PlayerPair;
  if (undo_bet_type == "bankerPair") return BetSpot::BankerPair;
  // "player" lands here, and so does any unmatched text, including a different case such as
  // "Banker".
  return BetSpot::Player;
}

}  // namespace sorn_lib::evo
