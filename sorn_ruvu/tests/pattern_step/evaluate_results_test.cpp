#include "engine_fixture.hpp"
#include "sorn_ruvu/src/pattern_step/records_json.hpp"

#include <gtest/gtest.h>

namespace sorn_ruvu_lib::pattern_step {
namespace {

using namespace testing;

StepStatsEntry step(const PatternStepEngine& engine, std::uint64_t index, std::size_t row = 0) {
  const auto stats = engine.get_step_stats();  // by value: a reference into it must not outlive it
  const auto& steps = stats.at(row).steps;
  const auto found = steps.find(index);
  return found == steps.end() ? StepStatsEntry{} : found->second;
}

std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> counts(const StepStatsEntry& e) {
  return {e.win_count, e.draw_count, e.lose_count};
}

// P01 in its pick phase at step 1 with X pending, next1Ox XOXX, shoe "PBBB"
// stored: the fifth call of the worked example.
PatternStepEngine at_pick_step_with_bet() {
  PatternStepEngine engine;
  engine.set_patterns({p01()});
  engine.match_patterns("t", "XO");
  engine.evaluate_results("t", "PB", "XOX", {});
  engine.match_patterns("t", "XOX");
  engine.evaluate_results("t", "PBB", "XOXX", {});
  engine.match_patterns("t", "XOXX");
  engine.evaluate_results("t", "PBBB", "XOXX", {});  // same letters, longer shoe: a draw
  return engine;
}

TEST(EvaluateResults, DrawCountsAtPickStepAndBetsAgain) {
  PatternStepEngine engine = at_pick_step_with_bet();
  EXPECT_EQ(counts(step(engine, 0)), std::tuple(0u, 1u, 0u));
  EXPECT_EQ(engine.get_pattern_results("t")[0].last_result, std::nullopt);
  EXPECT_EQ(view(engine.match_patterns("t", "XOXX")[0]), RowView(1, 'X', true, 1, std::nullopt));
}

TEST(EvaluateResults, SettlesOnlyWhenSequenceGrewSinceStoredLength) {
  // Stored: O/X length 4 (match_patterns), shoe length 4.
  const struct {
    const char* name;
    std::string shoe;
    std::string ox;
    std::optional<bool> last_result;
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> step0;
  } cases[] = {
      {"one letter more, won", "PBBBP", "XOXXX", true, {1, 0, 0}},
      {"one letter more, lost", "PBBBP", "XOXXO", false, {0, 0, 1}},
      {"same letters, longer shoe", "PBBBT", "XOXX", std::nullopt, {0, 1, 0}},
      {"same letters, same shoe", "PBBB", "XOXX", std::nullopt, {0, 0, 0}},
      {"new shoe", "P", "O", std::nullopt, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    PatternStepEngine engine;
    engine.set_patterns({p01()});
    engine.set_pattern_step("t", "P01", 1);
    engine.evaluate_results("t", "PBBB", "XOX", {});
    ASSERT_EQ(engine.match_patterns("t", "XOXX")[0].pending_bet, 'X');
    EXPECT_EQ(engine.evaluate_results("t", c.shoe, c.ox, {})[0].last_result, c.last_result) << c.name;
    EXPECT_EQ(counts(step(engine, 0)), c.step0) << c.name;
    // The same call again settles and counts nothing more.
    engine.evaluate_results("t", c.shoe, c.ox, {});
    EXPECT_EQ(counts(step(engine, 0)), c.step0) << c.name << " (repeated)";
  }
}

TEST(EvaluateResults, FirstReportOfTableSettlesNothing) {
  PatternStepEngine engine;
  engine.set_patterns({p01()});
  engine.set_pattern_step("t", "P01", 1);
  const auto rows = engine.evaluate_results("t", "PBBBBB", "XOXXOO", {});
  EXPECT_EQ(view(rows[0]), RowView(1, std::nullopt, true, 1, std::nullopt));
  EXPECT_EQ(to_json(engine.get_step_stats()),
            R"([{"patt_code":"P01","patt_name":"name P01","max_steps":2,"steps":{}}])");
}

TEST(EvaluateResults, PickBetsSettleAgainstLastSideOfShoe) {
  const struct {
    PickBets pick_bets;
    std::string shoe;
    bool won;
  } cases[] = {
      {{{"P01", "P"}}, "PPBT", false},  // last side B
      {{{"P01", "B"}}, "PPBT", true},
      {{{"P01", "B"}}, "TTTT", false},  // no side at all
      {{{"P01", "BB"}}, "PPBT", false},
      {{{"OTHER", "P"}}, "PPBT", true},  // not this pattern's: the letter decides (X pending, X came)
      {{}, "PPPP", true},
  };
  for (const auto& c : cases) {
    PatternStepEngine engine;
    engine.set_patterns({p01()});
    engine.set_pattern_step("t", "P01", 1);
    engine.match_patterns("t", "XOXX");  // pending X
    EXPECT_EQ(engine.evaluate_results("t", c.shoe, "XOXXX", c.pick_bets)[0].last_result, c.won) << c.shoe;
  }
}

TEST(EvaluateResults, SettlesOutsidePickPhaseWithoutCounting) {
  PatternStepEngine engine;
  engine.set_patterns({def("A", "O-O", 0, 0), def("B", "O-O\nO-O", 2, 0)});
  engine.match_patterns("t", "O");
  const auto rows = engine.evaluate_results("t", "P", "OX", {});
  EXPECT_EQ(rows[0].last_result, false);
  EXPECT_EQ(rows[1].last_result, false);
  engine.match_patterns("t", "OX");
  EXPECT_EQ(to_json(engine.get_pattern_stats()),
            R"([{"patt_code":"A","patt_name":"name A","pick_count":0,"win_count":0,"lose_count":0},)"
            R"({"patt_code":"B","patt_name":"name B","pick_count":0,"win_count":0,"lose_count":0}])");
  EXPECT_TRUE(engine.get_step_stats()[0].steps.empty());
  EXPECT_TRUE(engine.get_step_stats()[1].steps.empty());
}

TEST(EvaluateResults, GrowingSequencesSettleTheSameBetTwice) {
  PatternStepEngine engine;
  engine.set_patterns({p01()});
  engine.set_pattern_step("t", "P01", 1);
  engine.match_patterns("t", "XOXX");  // pending X at pick-step index 0
  EXPECT_EQ(engine.evaluate_results("t", "P", "XOXXO", {})[0].last_result, false);
  EXPECT_EQ(engine.evaluate_results("t", "PB", "XOXXOX", {})[0].last_result, true);
  EXPECT_EQ(counts(step(engine, 0)), std::tuple(1u, 0u, 1u));
  // Only the later outcome is consumed: a win, back to step 0.
  EXPECT_EQ(engine.match_patterns("t", "XOXXOX")[0].d_step, 0u);
}

TEST(EvaluateResults, NewListForgetsShoeLengths) {
  PatternStepEngine engine = at_pick_step_with_bet();
  engine.set_patterns({p01()});
  engine.set_pattern_step("t", "P01", 1);
  engine.match_patterns("t", "XOXX");
  engine.evaluate_results("t", "PBBBBB", "XOXX", {});  // longer shoe, but no stored length: no draw
  EXPECT_TRUE(engine.get_step_stats()[0].steps.empty());
}

TEST(StepStats, MaxStepsFromLinesAndPickLevel) {
  const struct {
    std::string pattern;
    std::int32_t pick_level;
    std::uint64_t max_steps;
  } cases[] = {
      {"O-O\nO-O\nO-O", 0, 3}, {"O-O\nO-O\nO-O", 1, 2}, {"O-O\nO-O\nO-O", 3, 0},
      {"O-O\nO-O\nO-O", 5, 0}, {"O-O\nO-O\nO-O", -4, 3}, {"", 0, 1}, {"\n", 1, 0},
  };
  for (const auto& c : cases) {
    PatternStepEngine engine;
    engine.set_patterns({def("A", c.pattern, c.pick_level, 0)});
    EXPECT_EQ(engine.get_step_stats()[0].max_steps, c.max_steps) << c.pattern << " / " << c.pick_level;
  }
}

}  // namespace
}  // namespace sorn_ruvu_lib::pattern_step
