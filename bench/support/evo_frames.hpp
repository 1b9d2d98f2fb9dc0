#pragma once
// Frames of the evo game socket as the benches feed them.
#include <string>
#include <string_view>

namespace sorn_bench {

inline constexpr std::string_view kEvoSocketUrl = "wss://games.test/game/multiwidget/socket?messageFormat=json";

// The most frequent frame: a table's game state while bets are open.
inline std::string evo_game_state_frame(int version = 7123) {
  return R"({"id":"f1a2","type":"baccarat.gameState","time":1765700000000,"args":{"tableId":"leqhceumaq6qfoug",)"
         R"("gameId":"18a7c0d2e4b1f3a5","version":)" +
         std::to_string(version) +
         R"(,"betting":"BetsOpen","dealing":"Idle","isBurning":false,)"
         R"("timeRemaining":14250,"gameData":{"playerHand":{"cards":[],"score":0},"bankerHand":{"cards":[],"score":0},)"
         R"("lightningMultipliers":[],"redCard":false},"players":1834,"betStats":{"Player":0.41,"Banker":0.52,"Tie":0.07}}})";
}

inline std::string evo_balance_frame() {
  return R"({"id":"b1","type":"balanceUpdated","args":{"balance":"1523400.50","currency":"KRW","version":88}})";
}

}  // namespace sorn_bench
