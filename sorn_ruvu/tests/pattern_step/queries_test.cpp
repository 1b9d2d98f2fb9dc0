/*
 * Tests the PatternStepEngine queries and set_pattern_step. Chunk candidates are built only for
 * tables whose sequence length leaves a two-letter column, and they count how often the two
 * possible completions appear among all complete three-letter columns. Pattern results list
 * per-table state for listed codes only, and reading them changes nothing. Setting a step drops
 * any pending bet and unconsumed outcome without counting them.
 */
#include "engine_fixture.hpp"
#include "sorn_ruvu/src/pattern_step/records_json.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorn_ruvu_lib::pattern_step {
namespace {

using namespace testing;

// Rows are sorted by tid so tests can index them without depending on the engine's order.
std::vector<ChunkCandidates> sorted_candidates(const PatternStepEngine& engine) {
  auto rows = engine.get_chunk_candidates();
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.tid < b.tid; });
  return rows;
}

TEST(ChunkCandidates, CountsCompleteColumnsOfAllTables) {
  PatternStepEngine engine;
  engine.match_patterns("t1", "XOOOX");
  engine.evaluate_results("t2", "PPBBPP", "OXXXOO", {});
  // t1 (XOOOX) ends in the column OX, giving OXO and OXX. t2 (OXXXOO) has the complete columns OXX
  // and XOO, so b_count is 1. a_count is 0 because no complete column is OXO.
  EXPECT_EQ(to_json(engine.get_chunk_candidates()), R"([{"tid":"t1","a":"OXO","a_count":0,"b":"OXX","b_count":1}])");

  // A two-letter table is counted only from the other tables' columns.
  engine.match_patterns("t3", "XO");
  // t4 has six letters, complete columns only, and forms no row.
  engine.match_patterns("t4", "XOOOXX");
  const auto rows = sorted_candidates(engine);
  // XOO appears in t1, t2 and t4, so a_count is 3, and XOX appears nowhere.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::tie(rows[1].tid, rows[1].a, rows[1].a_count, rows[1].b, rows[1].b_count),
            std::tuple("t3", "XOO", 3u, "XOX", 0u));
}

TEST(ChunkCandidates, OnlyTablesWithTwoLettersInTheirColumn) {
  // Lengths 0 to 8 give a row only at 2, 5 and 8, where length % 3 is 2.
  for (std::size_t length = 0; length <= 8; ++length) {
    PatternStepEngine engine;
    engine.match_patterns("t", std::string(length, 'O'));
    EXPECT_EQ(engine.get_chunk_candidates().size(), length % 3 == 2 ? 1u : 0u) << length;
  }
}

TEST(ChunkCandidates, MultiByteLettersStayHarmless) {
  PatternStepEngine engine;
  // Lengths are counted in bytes. This one's 8 bytes leave OO as the last two, so the row is OOO.
  engine.match_patterns("whole", "\xEA\xB0\x80\xEA\xB0\x80OO");  // two complete characters, then OO
  // Five bytes also leave two, but they belong to a multi-byte character, and no row is made.
  engine.match_patterns("split", "OO\xEA\xB0\x80");              // last two bytes split a character
  const auto rows = engine.get_chunk_candidates();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].tid, "whole");
  EXPECT_EQ(rows[0].a, "OOO");
}

TEST(PatternResults, ListsOnlyListedCodesWithStateAndChangesNothing) {
  PatternStepEngine engine;
  // Code A is defined twice, and each definition gets its own row.
  engine.set_patterns({def("A", "O-O"), def("B", "O-X"), def("A", "O-O")});
  EXPECT_EQ(to_json(engine.get_pattern_results("t")), "[]");
  engine.set_pattern_step("t", "A", 4);
  // A step set for an unlisted code is kept out of the results.
  engine.set_pattern_step("t", "UNLISTED", 1);
  const auto rows = engine.get_pattern_results("t");
  ASSERT_EQ(rows.size(), 2u);  // both definitions of A, none for B
  // rows[1] is the second definition of A: step 4, nothing pending and not a pick.
  EXPECT_EQ(view(rows[1]), RowView(4, std::nullopt, false, 0, std::nullopt));

  // An unconsumed outcome is shown and stays.
  engine.match_patterns("t", "O");
  engine.set_pattern_step("t", "B", 0);
  engine.match_patterns("t", "O");
  engine.evaluate_results("t", "P", "OX", {});
  // B's settled outcome is reported by two reads in a row, so reading does not consume it.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(engine.get_pattern_results("t")[1].last_result, true);
}

TEST(SetPatternStep, DropsPendingBetAndOutcomeWithoutCounting) {
  PatternStepEngine engine;
  engine.set_patterns({p01()});
  engine.match_patterns("t", "XO");
  // The settled outcome is waiting to be read when the step is set.
  engine.evaluate_results("t", "P", "XOX", {});  // outcome waiting
  engine.set_pattern_step("t", "P01", 2);
  // The step change cleared both the pending bet and the waiting outcome.
  EXPECT_EQ(view(engine.get_pattern_results("t")[0]), RowView(2, std::nullopt, true, 2, std::nullopt));
  engine.evaluate_results("t", "PB", "XOXO", {});  // nothing pending: nothing settled
  // A new match re-creates a pending bet at the set step.
  EXPECT_EQ(view(engine.match_patterns("t", "XOXO")[0]), RowView(2, 'X', true, 2, std::nullopt));
  // Nothing was settled while a pick was pending, so the pick count stays zero.
  EXPECT_EQ(engine.get_pattern_stats()[0].pick_count, 0u);

  // Steps beyond 32 bits are judged by their low 32 bits.
  engine.set_pattern_step("t", "P01", (std::uint64_t{1} << 32) + 3);
  // The stored step keeps all 64 bits, while pick_display_step shows the low 32 bits, 3.
  EXPECT_EQ(view(engine.get_pattern_results("t")[0]),
            RowView((std::uint64_t{1} << 32) + 3, std::nullopt, true, 3, std::nullopt));
  // 0x80000000 is negative as a signed 32-bit value, and that step is not a pick.
  engine.set_pattern_step("t", "P01", 0x80000000u);  // negative as 32 bits
  EXPECT_FALSE(engine.get_pattern_results("t")[0].is_pick);
}

}  // namespace
}  // namespace sorn_ruvu_lib::pattern_step
