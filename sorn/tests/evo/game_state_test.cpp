// "baccarat.gameState": the betting phases, the shuffle start and the
// delayed bets-closing-soon signal.
#include "evo_harness.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace evo_test {
namespace {

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

std::string game_state(std::string_view fields) {
  return R"({"type":"baccarat.gameState","args":{"tableId":"T1","gameId":"G1",)" + std::string(fields) + "}}";
}

boost::json::value details_of(const sorn_lib::analyzer::strategy::ParseOutcome& outcome) {
  return *sorn::json::parse_value(details_text(outcome));
}

// Waits (bounded) until the log holds `line`.
bool wait_for_line(const sorn_test::LogCapture& logs, std::string_view line) {
  // The 500 polls, 10 ms apart, bound the wait at about five seconds, which is enough for the
  // delayed closing-soon check below.
  for (int i = 0; i < 500; ++i) {
    if (logs.count(line) > 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(EvoGameState, TimerFrameOpensTheBetWindow) {
  EvoHarness h;
  // A timeRemaining of 14999 ms shows up as timer_value "14", so milliseconds appear as whole
  // seconds, cut down. The cases below show 999 and -5 both giving "0". The frame's version 3
  // becomes last_seq and seq.
  auto outcome = h.feed(game_state(R"("dealing":"Idle","betting":"BetsOpen","version":3,"timeRemaining":14999)"));
  const std::string game =
      R"({"banker_cards":[],"banker_total":0,"betsclosed_received":false,"betsclosingsoon_received":false,)"
      R"("betsopen_received":true,"created_at":"T","dealing_started":false,"game_id":"G1","game_value":null,)"
      R"("gameresult_value":null,"last_seq":3,"player_cards":[],"player_total":0,"table_id":"T1",)"
      R"("timer_value":"14","updated_at":"T"})";
  // The same game record appears twice: as game_state, and as the only entry of table_games.
  EXPECT_EQ(details_text(outcome), R"({"filter":"game_signal","game_id":"G1","game_state":)" + game +
                                       R"(,"is_complete":false,"seq":3,"signal_type":"timer","table_games":[)" +
                                       game + R"(],"table_id":"T1","value":"14"})");
  // One BetsOpen frame that carries a time left yields two signals, betsopen first and then timer.
  EXPECT_EQ(h.signals(), (Texts{R"({"game_id":"G1","stype":"betsopen","table_id":"T1"})",
                                R"({"game_id":"G1","stype":"timer","table_id":"T1","value":"14"})"}));
}

// Cases: Finished with BetsOpen still opens the window. Idle without a betting phase gives a timer
// but no betsopen. Idle with BetsClosed gives betsclosed with a null value. Finished with
// BetsClosed gives gameresult, and an empty winner becomes null. Dealing, a burning card, a
// lowercase "idle" or a missing dealing field give nothing.
TEST(EvoGameState, EachPhaseHasItsSignal) {
  struct Case {
    std::string fields;
    std::string signal_type;  // empty: no result
    // The value is compared as JSON text, so "null" tells a JSON null apart from a string.
    std::string value;        // JSON text of details.value
    Texts signals;
  } cases[] = {
      {R"("dealing":"Finished","betting":"BetsOpen","timeRemaining":999)", "timer", R"("0")",
       {R"({"game_id":"G1","stype":"betsopen","table_id":"T1"})",
        R"({"game_id":"G1","stype":"timer","table_id":"T1","value":"0"})"}},
      {R"("dealing":"Idle","timeRemaining":-5)", "timer", R"("0")",
       {R"({"game_id":"G1","stype":"timer","table_id":"T1","value":"0"})"}},
      {R"("dealing":"Idle","betting":"BetsClosed")", "betsclosed", "null",
       {R"({"game_id":"G1","stype":"betsclosed","table_id":"T1"})"}},
      {R"("dealing":"Finished","betting":"BetsClosed","gameData":{"result":{"winner":"Banker"}})", "gameresult",
       R"("Banker")", {R"({"game_id":"G1","stype":"gameresult","table_id":"T1","value":"Banker"})"}},
      {R"("dealing":"Finished","betting":"BetsClosed","gameData":{"result":{"winner":""}})", "gameresult", "null",
       {R"({"game_id":"G1","stype":"gameresult","table_id":"T1","value":null})"}},
      {R"("dealing":"Dealing","betting":"BetsOpen")", "", "", {}},
      {R"("dealing":"Idle","isBurning":true)", "", "", {}},
      {R"("dealing":"idle")", "", "", {}},
      {R"("betting":"BetsOpen")", "", "", {}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh harness, so neither signals nor game records carry over from an
    // earlier case.
    EvoHarness h({.handles = false});
    auto outcome = h.feed(game_state(c.fields));
    EXPECT_EQ(h.signals(), c.signals) << c.fields;
    if (c.signal_type.empty()) {
      EXPECT_FALSE(outcome) << c.fields;
      // An empty game_history shows that a frame with no result leaves no game record behind.
      auto history = h.evo().execute_command("get_game_history", nullptr);
      EXPECT_EQ(sorn::json::to_text(*history), R"({"game_history":{},"success":true})") << c.fields;
      continue;
    }
    auto d = details_of(outcome);
    EXPECT_EQ(d.at("signal_type"), c.signal_type.c_str()) << c.fields;
    EXPECT_EQ(sorn::json::to_text(d.at("value")), c.value) << c.fields;
  }
}

TEST(EvoGameState, PhasesMarkOnlyTheirOwnFlags) {
  EvoHarness h({.broadcast = false, .handles = false});
  // Version 9 is stored as last_seq. The Tie result and the betsclosed flag set by this frame must
  // outlast the next frame.
  h.feed(game_state(R"("dealing":"Finished","betting":"BetsClosed","version":9,"gameData":{"result":{"winner":"Tie"}})"));
  // The fractional version 2.5 is reported as seq 0, and last_seq keeps 9 instead of dropping.
  // This Idle frame with BetsClosed still does not set betsopen_received.
  auto d = details_of(h.feed(game_state(R"("dealing":"Idle","betting":"BetsClosed","version":2.5)")));
  const auto& game = d.at("game_state");
  EXPECT_EQ(game.at("gameresult_value"), "Tie");
  EXPECT_EQ(game.at("betsclosed_received"), true);
  EXPECT_EQ(game.at("betsopen_received"), false);
  EXPECT_EQ(game.at("last_seq"), 9);
  EXPECT_EQ(d.at("seq"), 0);

  // A finished result alone does not close the bets.
  auto other = details_of(h.feed(R"({"type":"baccarat.gameState","args":{"tableId":"T1","gameId":"G2",
      "dealing":"Finished","betting":"BetsClosed"}})"));
  // Unlike the earlier Idle frame, a Finished frame with BetsClosed leaves betsclosed_received
  // false for the new game G2.
  EXPECT_EQ(other.at("game_state").at("betsclosed_received"), false);
  // G1 and G2 share table T1, so table_games lists both.
  EXPECT_EQ(other.at("table_games").as_array().size(), 2u);
}

TEST(EvoGameState, ShuffleStartFlagsTheTable) {
  EvoHarness h;
  sorn_test::LogCapture logs("info");
  // The burned card on T0 puts T0 into shuffle_states as false and signals endshuffling for it,
  // ahead of T1's start.
  h.feed(R"({"type":"baccarat.cardBurned","args":{"tableId":"T0"}})");
  // Dealing with isBurning starts a shuffle. The Idle frame with isBurning in the cases above
  // produced nothing.
  auto outcome = h.feed(game_state(R"("dealing":"Dealing","isBurning":true,"version":12)"));
  EXPECT_EQ(details_text(outcome),
            R"({"filter":"shuffle_signal","seq":12,"shuffle_states":{"T0":false,"T1":true},"shuffling":true,)"
            R"("signal_type":"startshuffling","table_id":"T1"})");
  EXPECT_EQ(h.signals(), (Texts{R"({"stype":"endshuffling","table_id":"T0"})",
                                R"({"stype":"startshuffling","table_id":"T1"})"}));
  EXPECT_EQ(logs.count("[Evo] Shuffle started (gameState): table=T1, seq=12"), 1u);
  // A shuffle frame creates no game record.
  auto history = h.evo().execute_command("get_game_history", nullptr);
  EXPECT_EQ(sorn::json::to_text(*history), R"({"game_history":{},"success":true})");
}

TEST(EvoClosingSoon, FiresOncePerGameWhileTheWindowIsOpen) {
  EvoHarness h;
  sorn_test::LogCapture logs("debug");
  // 5001 ms left: the check wakes after 1 ms.
  h.feed(game_state(R"("dealing":"Idle","betting":"BetsOpen","version":4,"timeRemaining":5001)"));
  auto event = h.events().wait_for("parse_result", 5s);
  ASSERT_TRUE(event);
  // The payload is parsed after without_times, so the comparisons below never depend on time
  // fields.
  auto payload = *sorn::json::parse_value(without_times(*event));
  EXPECT_EQ(payload.at("parser_type"), "ws");
  EXPECT_EQ(payload.at("strategy"), "evo");
  EXPECT_EQ(payload.at("url"), kUrl.data());
  EXPECT_EQ(payload.at("content_length"), 0);
  const auto& data = payload.at("data");
  EXPECT_EQ(data.at("signal_type"), "betsclosingsoon");
  EXPECT_EQ(data.at("value"), nullptr);
  EXPECT_EQ(data.at("seq"), 4);
  EXPECT_EQ(data.at("game_state").at("betsclosingsoon_received"), true);
  EXPECT_EQ(data.at("filter"), "game_signal");
  ASSERT_EQ(data.at("table_games").as_array().size(), 1u);
  EXPECT_EQ(data.at("table_games").at(0), data.at("game_state"));
  // The payload keeps its record order.
  EXPECT_EQ(event->find("{\"parser_type\":"), 0u);
  ASSERT_TRUE(wait_for_line(logs, "[Evo] betsclosingsoon emitted (delayed 1ms): table=T1, game_id=G1"));
  // The timer value "5" comes from 5001 ms. betsclosingsoon follows once the 1 ms check has fired.
  EXPECT_EQ(h.signals(), (Texts{R"({"game_id":"G1","stype":"betsopen","table_id":"T1"})",
                                R"({"game_id":"G1","stype":"timer","table_id":"T1","value":"5"})",
                                R"({"game_id":"G1","stype":"betsclosingsoon","table_id":"T1"})"}));
  {
    // Exactly one stored result shows that the delayed signal is also written to the results
    // store, with content_length 0.
    auto results = h.runtime().block_on(h.store().results().read());
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ(results->front().content_length, 0u);
    EXPECT_EQ(results->front().details.at("signal_type"), "betsclosingsoon");
  }

  // A later timer frame of the same game schedules nothing new; another
  // game's check (200 ms) still runs.
  h.feed(game_state(R"("dealing":"Idle","betting":"BetsOpen","timeRemaining":5001)"));
  // G2 has no betting phase, so only its timer check applies. The 200 ms check must produce the
  // second event.
  h.feed(R"({"type":"baccarat.gameState","args":{"tableId":"T1","gameId":"G2","dealing":"Idle","timeRemaining":5200}})");
  auto second = h.events().wait_for("parse_result", 5s);
  ASSERT_TRUE(second);
  EXPECT_NE(second->find(R"("game_id":"G2")"), std::string::npos);
  // A total of two events shows that the repeated G1 frame did not schedule a second check.
  EXPECT_EQ(h.events().payloads("parse_result").size(), 2u);
}

TEST(EvoClosingSoon, AClosedWindowIsSkipped) {
  EvoHarness h;
  sorn_test::LogCapture logs("debug");
  // One second of sleep leaves ample time to close the window first.
  h.feed(game_state(R"("dealing":"Idle","betting":"BetsOpen","timeRemaining":6000)"));
  // BetsClosed arrives long before the 1000 ms check wakes, so the check finds the window closed.
  h.feed(game_state(R"("dealing":"Idle","betting":"BetsClosed")"));
  ASSERT_TRUE(wait_for_line(logs, "[Evo] betsclosingsoon skipped (already closed): table=T1, game_id=G1"));
  // Evicted or cleared while it slept: the same.
  h.feed(R"({"type":"baccarat.gameState","args":{"tableId":"T2","gameId":"G5","dealing":"Idle","timeRemaining":6000}})");
  // Clearing the history while G5's check sleeps removes its game, and the skip logs the same line
  // as for a closed window.
  ASSERT_TRUE(h.evo().execute_command("clear_game_history", nullptr).ok());
  ASSERT_TRUE(wait_for_line(logs, "[Evo] betsclosingsoon skipped (already closed): table=T2, game_id=G5"));
  EXPECT_EQ(h.signals(), (Texts{R"({"game_id":"G1","stype":"betsopen","table_id":"T1"})",
                                R"({"game_id":"G1","stype":"timer","table_id":"T1","value":"6"})",
                                R"({"game_id":"G1","stype":"betsclosed","table_id":"T1"})",
                                R"({"game_id":"G5","stype":"timer","table_id":"T2","value":"6"})"}));
  // No parse_result event is recorded for either skipped check.
  EXPECT_TRUE(h.events().records().empty());
}

TEST(EvoClosingSoon, NeedsTheApplicationHandleAndTheResultsStore) {
  EvoHarness h({.handles = false});
  sorn_test::LogCapture logs("debug");
  // With handles set to false there is no event sink and no results store, so this frame schedules
  // no check.
  h.feed(game_state(R"("dealing":"Idle","timeRemaining":5001)"));
  // A game of another table with the handles given afterwards proves the
  // first one never had a check: only its own line appears.
  h.evo().set_app_handle(std::shared_ptr<sorn::shell::EventSink>(&h.events(), [](auto*) {}));
  h.evo().set_ws_result_store(std::shared_ptr<sorn_lib::analyzer::websocket::WsResultStore>(&h.store(), [](auto*) {}));
  h.feed(R"({"type":"baccarat.gameState","args":{"tableId":"T2","gameId":"G2","dealing":"Idle","timeRemaining":5100}})");
  ASSERT_TRUE(wait_for_line(logs, "[Evo] betsclosingsoon emitted (delayed 100ms): table=T2, game_id=G2"));
  // G1's check would have fired 1 ms after its frame, long before G2's 100 ms check, so its
  // missing line proves it never ran.
  EXPECT_EQ(logs.count("[Evo] betsclosingsoon emitted (delayed 1ms): table=T1, game_id=G1"), 0u);
  EXPECT_EQ(h.events().payloads("parse_result").size(), 1u);
}

}  // namespace
}  // namespace evo_test
