#pragma once
// A shoe's finished games as the page reports them ("history_v2"), and the
// three views built from them: the shoe string, the big road and the bead
// plate. Pure functions; every frame rebuilds all three from its full list.
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::evo {

using Road = infrastructure::ws_broadcast::Road;

struct HistoryV2Entry {
  std::string winner;  // "Player", "Banker", "Tie" (others are kept but count nowhere)
  bool natural = false;
  std::uint8_t player_score = 0;
  std::uint8_t banker_score = 0;
  bool player_pair = false;
  bool banker_pair = false;

  // "P" player pair, else "B" banker pair, else "N".
  char pair_letter() const;
};

// An object with the named members, or an array of 4 to 6 values in member
// order. Missing winner or scores, a score outside 0..255 or fractional, a
// flag that is not a boolean, or null anywhere: nullopt.
std::optional<HistoryV2Entry> read_history_entry(const boost::json::value& value);

// The accepted entries of `history`, in order; invalid ones are dropped.
std::vector<HistoryV2Entry> read_history(const boost::json::array& history);

// One letter per "Player" (P), "Banker" (B) or "Tie" (T) entry.
std::string shoe_string(const std::vector<HistoryV2Entry>& entries);

// Columns of 6 cells ("PN0", "BP2", "PN12", empty "---"); ties add to the
// cell placed last, ties before the first result to the first cell.
Road big_road(const std::vector<HistoryV2Entry>& entries);

// The first 72 entries, 6 per column ("BN0" player, "RB0" banker, "GN0" tie,
// "---" for any other winner word).
Road bead_plate(const std::vector<HistoryV2Entry>& entries);

}  // namespace sorn_lib::evo
