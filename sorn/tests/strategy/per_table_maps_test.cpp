// The per-table maps the game strategies keep, keyed by the table text the
// site sends: a flood of new table names must not grow them without end, nor
// push out a table that is still being updated.
#include "sorn/src/analyzer/strategy/game_history.hpp"
#include "sorn/src/analyzer/strategy/recent_tables.hpp"
#include "sorn/src/analyzer/strategy/shuffle_states.hpp"
#include "sorn/src/analyzer/strategy/statistics_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace sorn_lib::analyzer::strategy;

TEST(PerTableMaps, AFloodOfNewTablesKeepsTheRecentlyUpdatedOnes) {
  ShuffleStates shuffles;
  ShoeSummaries summaries;
  StatisticsStore statistics;
  GameHistory history("[Test]", "test");
  auto update = [&](const std::string& table) {
    shuffles.set(table, true);
    summaries.set(table, ShoeSummary{});
    statistics.set(table, StatisticSnapshot{});
    history.write().find_or_create(table, "g1");
  };
  for (std::size_t i = 0; i < kTablesKept + 50; ++i) {
    if (i % 100 == 0) update("live");
    update("new" + std::to_string(i));
  }

  const std::pair<const char*, boost::json::object> maps[] = {{"shuffle states", shuffles.to_json()},
                                                              {"shoe summaries", summaries.to_json()},
                                                              {"statistics", statistics.to_json()},
                                                              {"game history", history.to_json()}};
  for (const auto& [name, tables] : maps) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tables.size(), kTablesKept);
    EXPECT_TRUE(tables.contains("live"));
    EXPECT_TRUE(tables.contains("new" + std::to_string(kTablesKept + 49)));
    EXPECT_FALSE(tables.contains("new0"));
  }
  EXPECT_FALSE(summaries.get("new0"));
  EXPECT_TRUE(history.table_games("new0").empty());
}

}  // namespace
