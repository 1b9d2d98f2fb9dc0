/*
 * Serializes each table's road snapshot and shoe counters to JSON, and guards the two RecentTables
 * maps with a shared mutex each. Writers take the exclusive lock and put, which may drop the table
 * updated longest ago. Readers take the shared lock and copy out what they find, so no reference
 * outlives the lock. to_json builds an object keyed by table id, in the map's key order.
 */
#include "sorn/src/analyzer/strategy/statistics_store.hpp"

#include <mutex>

namespace sorn_lib::analyzer::strategy {
namespace {

// Converts the road column by column into nested arrays, keeping column and cell order; an empty
// road gives [].
boost::json::array road_json(const Road& road) {
  boost::json::array out;
  out.reserve(road.size());
  for (const auto& column : road) {
    boost::json::array cells;
    cells.reserve(column.size());
    for (const auto& cell : column) cells.emplace_back(cell);
    out.emplace_back(std::move(cells));
  }
  return out;
}

}  // namespace

boost::json::object StatisticSnapshot::to_json() const {
  boost::json::object out(4);
  out.emplace("big_road", road_json(big_road));
  out.emplace("bead_plate", road_json(bead_plate));
  out.emplace("shoe", shoe);
  out.emplace("seq", seq);
  return out;
}

void StatisticsStore::set(std::string_view table_id, StatisticSnapshot snapshot) {
  std::unique_lock lock(mutex_);
  snapshots_.put(table_id, std::move(snapshot));
}

std::optional<StatisticSnapshot> StatisticsStore::get(std::string_view table_id) const {
  std::shared_lock lock(mutex_);
  const auto* found = snapshots_.find(table_id);
  if (!found) return std::nullopt;
  // Returns a copy, so the caller can read it after the shared lock is released.
  return *found;
}

boost::json::object StatisticsStore::to_json() const {
  std::shared_lock lock(mutex_);
  boost::json::object out(snapshots_.size());
  snapshots_.for_each(
      [&](const std::string& table_id, const StatisticSnapshot& snapshot) { out.emplace(table_id, snapshot.to_json()); });
  return out;
}

void StatisticsStore::clear() {
  std::unique_lock lock(mutex_);
  snapshots_.clear();
}

void ShoeSummaries::set(std::string_view table_id, ShoeSummary summary) {
  std::unique_lock lock(mutex_);
  summaries_.put(table_id, summary);
}

std::optional<ShoeSummary> ShoeSummaries::get(std::string_view table_id) const {
  std::shared_lock lock(mutex_);
  const auto* found = summaries_.find(table_id);
  if (!found) return std::nullopt;
  return *found;
}

boost::json::object ShoeSummaries::to_json() const {
  std::shared_lock lock(mutex_);
  boost::json::object out(summaries_.size());
  summaries_.for_each(
      [&](const std::string& table_id, const ShoeSummary& summary) { out.emplace(table_id, summary.to_json()); });
  return out;
}

}  // namespace sorn_lib::analyzer::strategy
