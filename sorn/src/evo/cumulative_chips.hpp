#pragma once
// CumulativeChips: the bet handler's running chip totals per (table id,
// game id). A table keeps at most the record of the game it was last asked
// about (purge). Changes are worked out on a copy first (`after_bet`,
// `after_undo`) and stored with `commit` only once the page took the
// request, so a request that failed leaves the totals as they were.
// Owned by one task; no lock.
#include "common/core/result.hpp"
#include "sorn/src/evo/bet_spots.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sorn_lib::evo {

class CumulativeChips {
 public:
  using Key = std::pair<std::string, std::string>;  // (table id, game id)

  // Drops every record of `table_id` whose game id is not `game_id`.
  void purge(const std::string& table_id, const std::string& game_id);

  // The game's record (empty when none) plus the present amounts.
  // "bet amount overflow" when a total leaves the signed 64-bit range.
  sorn::Result<ChipTotals> after_bet(const Key& key, const SpotAmounts& amounts) const;
  // The game's record with `amount` taken off `spot`; a total of 0 or less
  // drops the spot. nullopt when the game has no record.
  std::optional<ChipTotals> after_undo(const Key& key, BetSpot spot, std::int64_t amount) const;

  void commit(const Key& key, ChipTotals totals);

  const ChipTotals* find(const Key& key) const;
  std::size_t size() const { return records_.size(); }

 private:
  std::map<Key, ChipTotals> records_;
};

// "{Player: 1500, Tie: 100}" for log lines.
std::string describe_chips(const ChipTotals& chips);

}  // namespace sorn_lib::evo
