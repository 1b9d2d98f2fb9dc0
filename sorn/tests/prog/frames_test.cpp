// Lobby frames: dispatch, the shared value and game-id texts, each table's
// recent games, cards, and the round signals with their messages.
#include "prog_harness.hpp"

#include "sorn/src/analyzer/strategy/card_text.hpp"
#include "sorn/src/prog/signal_text.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace prog_test {
namespace {

using sorn_lib::analyzer::strategy::PayloadData;

boost::json::value json(std::string_view text) { return *sorn::json::parse_value(text); }

// The game record of a result, as compact JSON with the times blanked.
std::string game_state(const sorn_lib::analyzer::strategy::ParseOutcome& outcome) {
  if (!outcome) return "no result";
  return without_times(sorn::json::to_text(outcome->details.at("game_state")));
}

TEST(ProgFrames, ValueAndGameIdTexts) {
  struct Value {
    std::string body;
    std::optional<std::string> text;
  } values[] = {
      {R"({"value":"Banker"})", "Banker"},  {R"({"value":15})", "15"},
      {R"({"value":-3})", "-3"},            {R"({"value":15.0})", "15"},
      {R"({"value":0.1})", "0.1"},          {R"({"value":1e21})", "1000000000000000000000"},
      {R"({"value":1.5e-7})", "0.00000015"}, {R"({"value":18446744073709551615})", "18446744073709552000"},
      {R"({"value":null})", "null"},        {R"({"value":true})", "true"},
      {R"({"value":[1,"a"]})", R"([1,"a"])"}, {R"({"value":{"k":1}})", R"({"k":1})"},
      {R"({"other":1})", std::nullopt},      {R"([1])", std::nullopt},
  };
  for (const auto& v : values) EXPECT_EQ(sorn_lib::prog::signal_value_text(json(v.body)), v.text) << v.body;

  struct GameId {
    std::string word, body;
    std::optional<std::string> id;
  } ids[] = {
      {"game", R"({"id":12345})", "12345"},           {"timer", R"({"id":"g"})", "g"},
      {"betsopen", R"({"game":"g"})", "g"},           {"betsopen", R"({"id":"g"})", std::nullopt},
      {"startDealing", R"({"game":-4})", "-4"},       {"gameresult", R"({"id":"a","gameId":"b"})", "a"},
      {"gameresult", R"({"id":1.5,"gameId":"b"})", std::nullopt}, {"gameresult", R"({"gameId":"b"})", "b"},
      {"card", R"({"game":"g"})", std::nullopt},      {"timer", R"({"id":true})", std::nullopt},
  };
  for (const auto& i : ids) EXPECT_EQ(sorn_lib::prog::extract_game_id(i.word, json(i.body)), i.id) << i.body;
}

TEST(ProgFrames, DispatchTakesTheSmallestKeyAndSkipsTheRest) {
  ProgHarness h;
  sorn_test::LogCapture logs("trace");
  EXPECT_EQ(h.feed(R"({"game":{"table":"T","id":"g1"},"betsopen":{"table":"T","game":"g1"}})")
                ->details.at("signal_type"),
            "betsopen");
  EXPECT_EQ(h.signals(), Texts{R"({"game_id":"g1","stype":"betsopen","table_id":"T"})"});
  for (auto frame : {R"({"shoesummary":{"table":"T"}})", R"({})", R"([1])", "not json", R"({"Timer":{}})"})
    EXPECT_FALSE(h.feed(frame)) << frame;
  EXPECT_EQ(logs.count("[Prog] Unhandled multitable command: shoesummary"), 1u);
  EXPECT_EQ(logs.count("[Prog] Unhandled multitable command: Timer"), 1u);
  EXPECT_FALSE(h.prog().parse_ws("other", kUrl, PayloadData::from_text(R"({"timer":{"table":"T","id":"g"}})")));
  EXPECT_EQ(logs.count("[Prog] Unknown WS filter: other"), 1u);
  EXPECT_FALSE(h.prog().parse_ws("multitable", kUrl, PayloadData(PayloadData::Binary{{'{', '}'}})));
}

TEST(ProgFrames, TimerCreatesTheGameAndReportsIt) {
  ProgHarness h;
  const std::string frame = R"({"timer":{"table":"T1","id":"g1","seq":4,"value":15}})";
  const auto outcome = h.feed(frame);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->url, kUrl);
  EXPECT_EQ(outcome->content_length, frame.size());
  const std::string game =
      R"({"banker_cards":[],"banker_total":0,"betsclosed_received":false,"betsclosingsoon_received":false,)"
      R"("betsopen_received":false,"created_at":"T","dealing_started":false,"game_id":"g1","game_value":null,)"
      R"("gameresult_value":null,"last_seq":4,"player_cards":[],"player_total":0,"table_id":"T1",)"
      R"("timer_value":"15","updated_at":"T"})";
  EXPECT_EQ(details_text(outcome), R"({"filter":"game_signal","game_id":"g1","game_state":)" + game +
                                       R"(,"is_complete":false,"seq":4,"signal_type":"timer","table_games":[)" + game +
                                       R"(],"table_id":"T1","value":"15"})");
  EXPECT_EQ(h.signals(), Texts{R"({"game_id":"g1","stype":"timer","table_id":"T1","value":"15"})"});

  // Without a value: reported with null, the record untouched.
  const auto before = h.prog().get_options();
  const auto bare = h.feed(R"({"timer":{"table":"T1","id":"g1","seq":9}})");
  EXPECT_EQ(bare->details.at("value"), nullptr);
  EXPECT_EQ(bare->details.at("game_state").at("timer_value"), "15");
  EXPECT_EQ(bare->details.at("game_state").at("last_seq"), 4);
  EXPECT_EQ(h.signals(), Texts{R"({"game_id":"g1","stype":"timer","table_id":"T1","value":null})"});
}

TEST(ProgFrames, SequenceNumbersOnlyRise) {
  ProgHarness h({.broadcast = false});
  struct Step {
    std::string seq;
    std::uint64_t last_seq;
  } steps[] = {{"10", 10}, {"3", 10}, {R"("12")", 10}, {"-1", 10}, {"11", 11}};
  for (const auto& s : steps)
    EXPECT_EQ(h.feed(R"({"betsopen":{"table":"T","game":"g","seq":)" + s.seq + "}}")
                  ->details.at("game_state").at("last_seq"),
              s.last_seq)
        << s.seq;
}

TEST(ProgFrames, AFourthGameEvictsTheOldest) {
  ProgHarness h({.broadcast = false});
  for (auto id : {"g1", "g2", "g3"}) h.feed(R"({"game":{"table":"T","id":")" + std::string(id) + R"("}})");
  sorn_test::LogCapture logs("info");
  const auto outcome = h.feed(R"({"game":{"table":"T","id":"g4","value":"4"}})");
  EXPECT_EQ(logs.count("[Prog] Removed old game from history: table=T, game_id=g1"), 1u);
  EXPECT_EQ(logs.count("[Prog] game signal processed: table=T, game_id=g4, complete=false, games_count=3"), 1u);
  const auto& games = outcome->details.at("table_games").as_array();
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].at("game_id"), "g2");
  EXPECT_EQ(games[2].at("game_value"), "4");
  // A game without a value is created all the same, its fields untouched.
  EXPECT_EQ(h.feed(R"({"game":{"table":"U","id":"g"}})")->details.at("game_state").at("game_value"), nullptr);
}

TEST(ProgFrames, CardsJoinKnownGamesOnly) {
  ProgHarness h;
  sorn_test::LogCapture logs("warn");
  EXPECT_FALSE(h.feed(R"({"card":{"table":"T","game":"g","place":"player","sc":"KH"}})"));
  h.feed(R"({"game":{"table":"T","id":"g"}})");
  h.signals();
  EXPECT_FALSE(h.feed(R"({"card":{"table":"T","game":"other","place":"player","sc":"KH"}})"));
  EXPECT_FALSE(h.feed(R"({"card":{"game":"g"}})"));
  EXPECT_FALSE(h.feed(R"({"card":{"table":"T","game":1.5}})"));
  EXPECT_EQ(logs.messages(kTarget),
            (Texts{"[Prog] card signal ignored: table 'T' not found in game_history. Available tables: []",
                   "[Prog] card signal ignored: game_id 'other' not found in table 'T'. Available games: [\"g\"]",
                   "[Prog] card signal: failed to extract table_id from payload",
                   "[Prog] card signal: failed to extract game_id from payload"}));

  struct Card {
    std::string fields;
    std::string player, banker;
    std::int32_t count;
  } cards[] = {
      {R"("place":"player","sc":"1S","cardCount":"7")", R"(["♠A"])", "[]", 7},
      {R"("place":"banker","sc":"TD","cardCount":"+7")", R"(["♠A"])", R"(["♦10"])", 7},
      {R"("place":"banker","sc":"QX","cardCount":"-")", R"(["♠A"])", R"(["♦10","?Q"])", 0},
      {R"("place":"player","sc":"K","cardCount":7.5)", R"(["♠A","K"])", R"(["♦10","?Q"])", 0},
      {R"("place":"player","sc":"","cardCount":-1)", R"(["♠A","K",""])", R"(["♦10","?Q"])", -1},
      {R"("place":"Player","sc":"2C","cardCount":3)", R"(["♠A","K",""])", R"(["♦10","?Q"])", 3},
      {R"("sc":"2C","seq":40)", R"(["♠A","K",""])", R"(["♦10","?Q"])", 0},
  };
  for (const auto& c : cards) {
    const auto outcome = h.feed(R"({"card":{"table":"T","game":"g",)" + c.fields + "}}");
    ASSERT_TRUE(outcome) << c.fields;
    const auto& state = outcome->details.at("game_state");
    EXPECT_EQ(sorn::json::to_text(state.at("player_cards")), c.player) << c.fields;
    EXPECT_EQ(sorn::json::to_text(state.at("banker_cards")), c.banker) << c.fields;
    EXPECT_EQ(outcome->details.at("card_count"), c.count) << c.fields;
  }
  // An unknown place stores nothing, yet the sequence number moves.
  const auto last = h.feed(R"({"card":{"table":"T","game":"g","seq":41}})");
  EXPECT_EQ(last->details.at("place"), "");
  EXPECT_EQ(last->details.at("game_state").at("last_seq"), 41);
  EXPECT_EQ(logs.count("[GameSignalState] Unknown place type: Player"), 1u);
  EXPECT_FALSE(last->details.as_object().contains("is_complete"));
  EXPECT_EQ(h.signals(), Texts{}) << "cards write no message";

  // Dealing starts afresh: hands and totals emptied, no message either.
  const auto dealing = h.feed(R"({"startDealing":{"table":"T","game":"g"}})");
  EXPECT_EQ(game_state(dealing),
            R"({"banker_cards":[],"banker_total":0,"betsclosed_received":false,"betsclosingsoon_received":false,)"
            R"("betsopen_received":false,"created_at":"T","dealing_started":true,"game_id":"g","game_value":null,)"
            R"("gameresult_value":null,"last_seq":41,"player_cards":[],"player_total":0,"table_id":"T",)"
            R"("timer_value":null,"updated_at":"T"})");
  EXPECT_EQ(dealing->url, kUrl);
  EXPECT_EQ(h.signals(), Texts{});
}

TEST(ProgFrames, CardTexts) {
  for (auto [code, text] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"1S", "♠A"}, {"TD", "♦10"}, {"QX", "?Q"}, {"K", "K"}, {"", ""}, {"kh", "♥K"}})
    EXPECT_EQ(sorn_lib::analyzer::strategy::card_text(code), text) << code;
}

TEST(ProgFrames, ARoundReachesTheClientsUnderTheResolvedTableId) {
  ProgHarness h;
  h.register_tables(R"({"BACCARAT_1":"Baccarat 1"})", {{"BACCARAT_1", "7001"}});
  h.signals();
  const Texts frames{R"({"game":{"table":"BACCARAT_1","id":12345,"value":"77"}})",
                     R"({"betsopen":{"table":"BACCARAT_1","game":12345}})",
                     R"({"betsclosingsoon":{"table":"BACCARAT_1","game":"12345"}})",
                     R"({"betsclosed":{"table":"BACCARAT_1","game":"12345"}})",
                     R"({"gameresult":{"table":"BACCARAT_1","id":"12345","value":"straße","seq":9}})",
                     R"({"timer":{"table":"OTHER","id":"9","value":3}})"};
  std::vector<sorn_lib::analyzer::strategy::ParseOutcome> outcomes;
  for (const auto& frame : frames) outcomes.push_back(h.feed(frame));
  EXPECT_EQ(h.signals(), (Texts{R"({"game_id":"12345","game_no":"77","stype":"new-game","table_id":"7001"})",
                                R"({"game_id":"12345","stype":"betsopen","table_id":"7001"})",
                                R"({"game_id":"12345","stype":"betsclosingsoon","table_id":"7001"})",
                                R"({"game_id":"12345","stype":"betsclosed","table_id":"7001"})",
                                R"({"game_id":"12345","stype":"gameresult","table_id":"7001","value":"STRASSE"})",
                                R"({"game_id":"9","stype":"timer","table_id":"OTHER","value":"3"})"}));
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome->details.at("table_id").as_string().starts_with("7"), false);
  // The record keeps the result as received.
  EXPECT_EQ(outcomes[4]->details.at("game_state").at("gameresult_value"), "straße");
  EXPECT_EQ(outcomes[4]->details.at("value"), "straße");

  // Without a value the result is null; a fraction id is no game at all.
  EXPECT_TRUE(h.feed(R"({"gameresult":{"table":"T1","id":5}})"));
  EXPECT_FALSE(h.feed(R"({"gameresult":{"table":"T1","id":5.5,"value":"banker"}})"));
  EXPECT_FALSE(h.feed(R"({"betsclosed":{"table":7,"game":"g"}})"));
  EXPECT_EQ(h.signals(), Texts{R"({"game_id":"5","stype":"gameresult","table_id":"T1","value":null})"});
}

TEST(ProgFrames, BroadcastingOffStillRecords) {
  ProgHarness h;
  h.set_options(R"({"ws_broadcast_enabled":false})");
  const auto outcome = h.feed(R"({"betsclosed":{"table":"T","game":"g"}})");
  EXPECT_EQ(outcome->details.at("game_state").at("betsclosed_received"), true);
  h.feed(R"({"gameresult":{"table":"T","id":"g","value":"banker"}})");
  EXPECT_FALSE(h.prog().broadcast_server()->is_running());
}

TEST(ProgFrames, ACompleteGameNeedsEveryPhase) {
  ProgHarness h({.broadcast = false});
  for (auto frame : {R"({"game":{"table":"T","id":"g","value":"1"}})", R"({"timer":{"table":"T","id":"g","value":5}})",
                     R"({"betsopen":{"table":"T","game":"g"}})", R"({"betsclosingsoon":{"table":"T","game":"g"}})",
                     R"({"betsclosed":{"table":"T","game":"g"}})"})
    EXPECT_EQ(h.feed(frame)->details.at("is_complete"), false) << frame;
  EXPECT_EQ(h.feed(R"({"gameresult":{"table":"T","gameId":"g","value":"P"}})")->details.at("is_complete"), true);
}

}  // namespace
}  // namespace prog_test
