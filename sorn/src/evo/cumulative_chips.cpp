/*
 * Keeps running chip totals per (table, game) in an ordered map, so one table's records sit next
 * to each other for purge. Bet and undo results are computed on copies, and only commit stores
 * them.
 */
#include "sorn/src/evo/cumulative_chips.hpp"

namespace sorn_lib::evo {

void CumulativeChips::purge(const std::string& table_id, const std::string& game_id) {
  // Keys order by table and then by game, and the empty game id sorts first, so the loop starts at
  // the table's first record and stops at the next table.
  for (auto it = records_.lower_bound(Key{table_id, std::string()});
       it != records_.end() && it->first.first == table_id;) {
    if (it->first.second != game_id)
      it = records_.erase(it);
    else
      ++it;
  }
}

sorn::Result<ChipTotals> CumulativeChips::after_bet(const Key& key, const SpotAmounts& amounts) const {
  ChipTotals totals;
  // With no record, totals starts empty and the indexing below creates each spot at 0. For
  // example, record {Player:1000} plus Player 500 and Tie 100 gives {Player:1500, Tie:100}.
  if (const auto* record = find(key)) totals = *record;
  for (std::size_t i = 0; i < kBetSpots.size(); ++i) {
    if (!amounts[i]) continue;
    auto& total = totals[kBetSpots[i]];
    // On overflow the copy is thrown away, so the stored record stays untouched.
    if (__builtin_add_overflow(total, *amounts[i], &total)) return sorn::fail("bet amount overflow");
  }
  return totals;
}

std::optional<ChipTotals> CumulativeChips::after_undo(const Key& key, BetSpot spot, std::int64_t amount) const {
  const auto* record = find(key);
  if (record == nullptr) return std::nullopt;
  ChipTotals totals = *record;
  const auto it = totals.find(spot);
  const std::int64_t total = it == totals.end() ? 0 : it->second;
  std::int64_t left = 0;
  // Past the negative end means nothing is left of the spot either.
  if (__builtin_sub_overflow(total, amount, &left) || left <= 0)
    totals.erase(spot);
  else
    totals[spot] = left;
  return totals;
}

void CumulativeChips::commit(const Key& key, ChipTotals totals) { records_[key] = std::move(totals); }

const ChipTotals* CumulativeChips::find(const Key& key) const {
  const auto it = records_.find(key);
  return it == records_.end() ? nullptr : &it->second;
}

std::string describe_chips(const ChipTotals& chips) {
  std::string text = "{";
  for (const auto& [spot, amount] : chips) {
    // The first entry finds text equal to "{" and adds no separator.
    if (text.size() > 1) text += ", ";
    text += spot_name(spot);
    text += ": ";
    text += std::to_string(amount);
  }
  text += '}';
  return text;
}

}  // namespace sorn_lib::evo
