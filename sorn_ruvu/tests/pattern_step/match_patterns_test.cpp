#include "engine_fixture.hpp"
#include "sorn_ruvu/src/pattern_step/records_json.hpp"

#include <gtest/gtest.h>

namespace sorn_ruvu_lib::pattern_step {
namespace {

using namespace testing;
constexpr std::optional<char> none = std::nullopt;

struct Call {
  bool evaluate;  // else match_patterns
  std::string ox;
  RowView row;
};

// Runs `calls` on table "t", each evaluate_results with a shoe one game longer
// than the one before.
void walk(PatternStepEngine& engine, const std::vector<Call>& calls) {
  std::string shoe = "P";
  for (const Call& call : calls) {
    std::vector<PatternStepResult> rows;
    if (call.evaluate) {
      shoe += 'B';
      rows = engine.evaluate_results("t", shoe, call.ox, {});
    } else {
      rows = engine.match_patterns("t", call.ox);
    }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(view(rows[0]), call.row) << (call.evaluate ? "evaluate " : "match ") << call.ox;
  }
}

const std::vector<Call> kExample = {
    {false, "XO", {0, 'O', false, 0, std::nullopt}},
    {true, "XOX", {0, 'O', false, 0, false}},
    {false, "XOX", {1, none, true, 1, std::nullopt}},
    {true, "XOXX", {1, none, true, 1, std::nullopt}},
    {false, "XOXX", {1, 'X', true, 1, std::nullopt}},
    {true, "XOXXO", {1, 'X', true, 1, false}},
    {false, "XOXXO", {2, 'X', true, 2, std::nullopt}},
    {true, "XOXXOO", {2, 'X', true, 2, false}},
    {false, "XOXXOO", {0, 'O', false, 0, std::nullopt}},
};

TEST(MatchPatterns, WorkedExampleWalksThroughAllSteps) {
  PatternStepEngine engine;
  engine.set_patterns({p01()});
  walk(engine, kExample);

  EXPECT_EQ(to_json(engine.get_pattern_stats()),
            R"([{"patt_code":"P01","patt_name":"name P01","pick_count":1,"win_count":0,"lose_count":1}])");
  EXPECT_EQ(to_json(engine.get_step_stats()),
            R"([{"patt_code":"P01","patt_name":"name P01","max_steps":2,"steps":{)"
            R"("0":{"win_count":0,"draw_count":0,"lose_count":1},"1":{"win_count":0,"draw_count":0,"lose_count":1}}}])");
  EXPECT_EQ(to_json(engine.get_pattern_results("t")),
            R"([{"patt_code":"P01","d_step":0,"pending_bet":"O","is_pick":false,"pick_display_step":0,"last_result":null}])");
}

TEST(MatchPatterns, WinInPickPhaseReturnsToFirstStep) {
  PatternStepEngine engine;
  engine.set_patterns({p01()});
  std::vector<Call> calls(kExample.begin(), kExample.end() - 2);
  calls.push_back({true, "XOXXOX", {2, 'X', true, 2, true}});
  calls.push_back({false, "XOXXOX", {0, 'X', false, 0, std::nullopt}});
  walk(engine, calls);

  const auto stats = engine.get_pattern_stats();
  EXPECT_EQ(std::tie(stats[0].pick_count, stats[0].win_count, stats[0].lose_count), std::tuple(1u, 1u, 0u));
  const auto steps = engine.get_step_stats()[0].steps;
  EXPECT_EQ(steps.at(1).win_count, 1u);
  EXPECT_EQ(steps.at(1).lose_count, 0u);
}

TEST(MatchPatterns, RowRuleOpensPicksByLength) {
  // Every definition bets O after any sequence ending in O or X.
  std::vector<PatternDef> defs;
  for (int row : {1, 2, 3, 0, 7, -1}) defs.push_back(def("R" + std::to_string(row), "O-O:X-O", 0, row));
  const struct {
    std::size_t length;
    std::vector<bool> picks;  // bet_row 1, 2, 3, 0, 7, -1
  } cases[] = {
      {1, {false, false, false, true, true, true}}, {2, {false, false, true, true, true, true}},
      {3, {true, false, false, true, true, true}},  {4, {false, true, false, true, true, true}},
      {5, {false, false, true, true, true, true}},  {6, {true, false, false, true, true, true}},
      {7, {false, true, false, true, true, true}},
  };
  for (const auto& c : cases) {
    PatternStepEngine engine;  // fresh, so no earlier pick lingers
    engine.set_patterns(defs);
    const auto rows = engine.match_patterns("t", std::string(c.length, 'O'));
    for (std::size_t i = 0; i < defs.size(); ++i)
      EXPECT_EQ(rows[i].pending_bet.has_value(), c.picks[i]) << "L=" << c.length << " " << defs[i].patt_code;
  }
  // A row open at every length still has nothing to match in an empty sequence.
  PatternStepEngine engine;
  engine.set_patterns(defs);
  EXPECT_EQ(bets(engine.match_patterns("t", "")), std::vector<std::optional<char>>(defs.size(), none));
}

TEST(MatchPatterns, PendingBetStaysUntilSettledOrReplaced) {
  PatternStepEngine engine;
  engine.set_patterns({def("A", "OO-X", 0, 0)});
  EXPECT_EQ(engine.match_patterns("t", "OO")[0].pending_bet, 'X');
  // No match now and no settled bet: the earlier pick stays, on repeat too.
  EXPECT_EQ(view(engine.match_patterns("t", "OOX")[0]), RowView(0, 'X', false, 0, std::nullopt));
  EXPECT_EQ(view(engine.match_patterns("t", "OOX")[0]), RowView(0, 'X', false, 0, std::nullopt));
  // A settled loss clears it (one-line program: back to step 0), no match follows.
  engine.evaluate_results("t", "PB", "OOX", {});
  engine.evaluate_results("t", "PBP", "OOXO", {});
  EXPECT_EQ(view(engine.match_patterns("t", "OOXO")[0]), RowView(0, none, false, 0, std::nullopt));
}

TEST(MatchPatterns, StepsWithoutLinesNeverPick) {
  PatternStepEngine engine;
  engine.set_patterns({def("EMPTY", "\n\n", 1, 0), def("FAR", "O-O\nO-X", 0, 0)});
  engine.set_pattern_step("t", "FAR", 2);  // beyond its two lines
  const auto rows = engine.match_patterns("t", "OO");
  EXPECT_EQ(view(rows[0]), RowView(0, none, false, 0, std::nullopt));
  EXPECT_EQ(view(rows[1]), RowView(2, none, false, 0, std::nullopt));
  // A bet picked on a longer text and lost at a step beyond the new last line
  // ends the cycle like a loss on the last line.
  engine.set_patterns({def("FAR", "O-O\nO-O\nO-X", 1, 0)});
  engine.set_pattern_step("u", "FAR", 2);
  EXPECT_EQ(engine.match_patterns("u", "OOO")[0].pending_bet, 'X');
  engine.set_patterns({def("FAR", "O-O\nO-O", 1, 0)});
  engine.evaluate_results("u", "P", "OOOO", {});
  EXPECT_EQ(view(engine.match_patterns("u", "OOOO")[0]), RowView(0, 'O', false, 0, std::nullopt));
  EXPECT_EQ(engine.get_pattern_stats()[0].lose_count, 1u);
}

TEST(MatchPatterns, SharedCodeSharesStateAndCounters) {
  PatternStepEngine engine;
  PatternDef second = def("D", "O-X:X-O", 1, 0);
  second.patt_name = "second";
  engine.set_patterns({def("D", "O-O:X-X", 1, 0), second});
  const auto rows = engine.match_patterns("t", "XO");
  // Each definition yields its own row; the second's pick replaces the first's.
  EXPECT_EQ(rows[0].pending_bet, 'O');
  EXPECT_EQ(rows[1].pending_bet, 'X');
  engine.evaluate_results("t", "P", "XO", {});
  EXPECT_EQ(engine.evaluate_results("t", "PB", "XOX", {})[0].last_result, true);  // X won
  // The first consumes the win; the second sees no outcome.
  const auto next = engine.match_patterns("t", "XOX");
  EXPECT_EQ(next[0].d_step, 0u);
  EXPECT_EQ(next[1].d_step, 0u);
  EXPECT_EQ(engine.get_pattern_stats().size(), 2u);
  EXPECT_EQ(engine.get_pattern_stats()[0].patt_name, "second");  // the last definition names the counters
}

TEST(MatchPatterns, NewListKeepsStatesOfCodesThatStay) {
  PatternStepEngine engine;
  engine.set_patterns({def("A", "O-O\nO-O\nO-O", 0, 0), def("B", "O-X", 0, 0)});
  engine.set_pattern_step("t", "A", 2);
  engine.set_patterns({def("B", "O-X", 0, 0)});
  EXPECT_EQ(engine.get_pattern_results("t").size(), 0u);  // B has no state yet, A is not listed
  engine.set_patterns({def("A", "O-O\nO-O\nO-X", 0, 0)});
  EXPECT_EQ(view(engine.match_patterns("t", "O")[0]), RowView(2, 'X', false, 0, std::nullopt));
}

TEST(MatchPatterns, EmptyListStillRecordsTheTable) {
  PatternStepEngine engine;
  EXPECT_EQ(to_json(engine.match_patterns("t", "OXO")), "[]");
  engine.match_patterns("u", "OX");
  ASSERT_EQ(engine.get_chunk_candidates().size(), 1u);  // the sequence of "u" is kept
  engine.set_patterns({def("A", "X-O", 0, 0)});
  EXPECT_EQ(engine.get_chunk_candidates().size(), 0u);  // and dropped by a new list
}

}  // namespace
}  // namespace sorn_ruvu_lib::pattern_step
