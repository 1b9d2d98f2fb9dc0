#pragma once
// The delayed "betsclosingsoon" signal: one task per game, started by a
// timer frame with more than five seconds left, waking five seconds before
// the bet window closes. It carries its own copy of everything it needs, so
// it outlives the frame handler (and the strategy).
#include "sorn/src/analyzer/strategy/shared_handles.hpp"
#include "sorn/src/analyzer/strategy/game_history.hpp"
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace sorn_lib::evo {

inline constexpr std::uint64_t kClosingSoonLeadMs = 5000;

struct ClosingSoonCheck {
  analyzer::strategy::AppHandle app;
  std::string table_id;         // the frame's tableId
  std::string game_id;
  std::string url;
  std::string signal_table_id;  // as looked up when the check was scheduled
  std::shared_ptr<analyzer::strategy::GameHistory> history;
  analyzer::strategy::ResultStoreHandle results;
  std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server;
  std::uint64_t delay_ms = 0;
  std::uint64_t seq = 0;
  bool broadcast = false;       // broadcasting was on when the check was scheduled
};

// Sleeps, then, under one write lock, tests that the game's bet window is
// still open (kept, not closed, no result) and marks it: the signal never
// follows a close. An open window is reported to the results store, the
// front end, the log and (when `broadcast`) the signal clients; a closed
// one only logs the skip.
boost::asio::awaitable<void> emit_bets_closing_soon(ClosingSoonCheck check);

}  // namespace sorn_lib::evo
