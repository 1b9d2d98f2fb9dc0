#pragma once
// Each table's roads and shoe string (StatisticSnapshot) and its shoe
// counters (ShoeSummary), keyed by the table text the frames carry, each map behind its
// own lock and never held together; each keeps the most recently updated tables.
#include "sorn/src/analyzer/strategy/game_signal_state.hpp"
#include "sorn/src/analyzer/strategy/recent_tables.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

using Road = infrastructure::ws_broadcast::Road;

struct StatisticSnapshot {
  Road big_road;
  Road bead_plate;
  std::string shoe;
  std::uint64_t seq = 0;

  boost::json::object to_json() const;
};

class StatisticsStore {
 public:
  void set(std::string_view table_id, StatisticSnapshot snapshot);
  std::optional<StatisticSnapshot> get(std::string_view table_id) const;
  // Table id -> snapshot.
  boost::json::object to_json() const;
  void clear();

 private:
  mutable std::shared_mutex mutex_;
  RecentTables<StatisticSnapshot> snapshots_;
};

class ShoeSummaries {
 public:
  void set(std::string_view table_id, ShoeSummary summary);
  std::optional<ShoeSummary> get(std::string_view table_id) const;
  // Table id -> counters.
  boost::json::object to_json() const;

 private:
  mutable std::shared_mutex mutex_;
  RecentTables<ShoeSummary> summaries_;
};

}  // namespace sorn_lib::analyzer::strategy
