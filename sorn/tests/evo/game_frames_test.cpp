// Received frames outside the betting phases: balance, new game, dealt
// cards, the burned card, and the dispatch itself.
#include "evo_harness.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace evo_test {
namespace {

using sorn_lib::analyzer::strategy::PayloadData;
using Texts = std::vector<std::string>;

// The log target whose messages the dispatch test compares.
constexpr std::string_view kTarget = "sorn_lib::analyzer::strategy::evo";
// The table list signal of a strategy without tables, which is sent before every balance and in
// each greeting.
constexpr std::string_view kEmptyList = R"({"stype":"table_list","tables":[]})";

// Turns the blanked details text back into a value, so single members can be checked.
boost::json::value details_of(const sorn_lib::analyzer::strategy::ParseOutcome& outcome) {
  return *sorn::json::parse_value(details_text(outcome));
}

TEST(EvoBalance, NumbersAndTextsBecomeTheBalanceSignal) {
  EvoHarness h;
  struct Case {
    std::string balance;   // JSON text of args.balance, empty for no args at all
    std::string expected;  // balance as written, empty when the frame gives no result
    bool debug_line;
  } cases[] = {
      {"1000", "1000.0", false},     {R"(" 12.5 ")", "12.5", false}, {R"("-4")", "-4.0", false},
      {"2.25", "2.25", false},       {R"("+3")", "3.0", false},      {R"("abc")", "", false},
      {R"("NaN")", "", false},       {R"("+-5")", "", false},        {R"("-+5")", "", false},
      {R"("inf")", "", false},       {R"("")", "", false},           {"true", "", true},
      {"null", "", true},            {"", "", true},
  };
  for (const auto& c : cases) {
    // A capture per case, so the debug count covers only this frame.
    sorn_test::LogCapture logs("debug");
    const auto frame = c.balance.empty() ? std::string(R"({"type":"balanceUpdated"})")
                                         : R"({"type":"balanceUpdated","args":{"balance":)" + c.balance + "}}";
    auto outcome = h.feed(frame);
    EXPECT_EQ(logs.count("[Evo] WS balance: invalid or missing balance value in args"), c.debug_line ? 1u : 0u)
        << frame;
    if (c.expected.empty()) {
      EXPECT_FALSE(outcome) << frame;
      EXPECT_EQ(h.signals(), Texts{}) << frame;
      continue;
    }
    EXPECT_EQ(details_text(outcome), R"({"balance":)" + c.expected + R"(,"filter":"balance"})");
    EXPECT_EQ(outcome->strategy_type, "evo");
    EXPECT_EQ(outcome->url, kUrl);
    // The expected length is that of the frame after parsing and rewriting with the writer.
    EXPECT_EQ(outcome->content_length, sorn::json::to_text(*sorn::json::parse_value(frame)).size());
    // The table list is republished before every balance.
    EXPECT_EQ(h.signals(), (Texts{std::string(kEmptyList), R"({"balance":)" + c.expected + R"(,"stype":"balance"})"}));
  }

  // A client that connects later is greeted with the last balance.
  auto late = broadcast_test::TestClient::connect(h.port(), {});
  // The last accepted balance is "+3", since every later case is rejected. A late client therefore
  // gets the table list, 3.0, and then the strategy info.
  ASSERT_TRUE(late);
  EXPECT_EQ(late->read_text(), kEmptyList);
  EXPECT_EQ(late->read_text(), R"({"balance":3.0,"stype":"balance"})");
  EXPECT_EQ(late->read_text(), R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})");
}

TEST(EvoNewGame, StartsTheGameAndSignalsIt) {
  EvoHarness h;
  auto outcome =
      h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T1","gameId":"G1","gameNumber":"12:34","shoeCardsOut":7}})");
  const std::string game =
      R"({"banker_cards":[],"banker_total":0,"betsclosed_received":false,"betsclosingsoon_received":false,)"
      R"("betsopen_received":false,"created_at":"T","dealing_started":false,"game_id":"G1","game_value":"12:34",)"
      R"("gameresult_value":null,"last_seq":7,"player_cards":[],"player_total":0,"table_id":"T1",)"
      R"("timer_value":null,"updated_at":"T"})";
  EXPECT_EQ(details_text(outcome), R"({"filter":"game_signal","game_id":"G1","game_state":)" + game +
                                       R"(,"is_complete":false,"seq":7,"signal_type":"game","table_games":[)" + game +
                                       R"(],"table_id":"T1","value":"12:34"})");
  // The broadcast new-game signal carries only the table, the game and the number.
  EXPECT_EQ(h.signals(), Texts{R"({"game_id":"G1","game_no":"12:34","stype":"new-game","table_id":"T1"})"});

  // Without a game number, and with a shoe count that is not a whole
  // non-negative number.
  for (std::string cards_out : {"-3", "2.5", R"("4")"}) {
    auto plain = h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T2","gameId":"G9","shoeCardsOut":)" +
                        cards_out + "}}");
    auto d = details_of(plain);
    EXPECT_EQ(d.at("value"), nullptr) << cards_out;
    EXPECT_EQ(d.at("seq"), 0) << cards_out;
    EXPECT_EQ(d.at("game_state").at("game_value"), nullptr);
  }
  EXPECT_EQ(h.signals(), Texts(3, R"({"game_id":"G9","game_no":null,"stype":"new-game","table_id":"T2"})"));

  // Required members missing or of another type: nothing at all.
  for (std::string args : {R"({"gameId":"G1"})", R"({"tableId":"T1","gameId":5})", R"("T1")"})
    EXPECT_FALSE(h.feed(R"({"type":"baccarat.newGame","args":)" + args + "}")) << args;
  EXPECT_EQ(h.signals(), Texts{});
}

TEST(EvoNewGame, ATableKeepsItsThreeNewestGames) {
  EvoHarness h({.broadcast = false});
  sorn_test::LogCapture logs("info");
  sorn_lib::analyzer::strategy::ParseOutcome last;
  // Feeding G1 to G4 in order evicts only G1, when G4 arrives, and logs the eviction once.
  for (std::string id : {"G1", "G2", "G3", "G4"})
    last = h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T1","gameId":")" + id + R"("}})");
  std::vector<std::string> kept;
  const auto last_details = details_of(last);
  for (const auto& game : last_details.at("table_games").as_array())
    kept.emplace_back(game.at("game_id").as_string());
  EXPECT_EQ(kept, (Texts{"G2", "G3", "G4"}));
  EXPECT_EQ(logs.count("[Evo] Removed old game from history: table=T1, game_id=G1"), 1u);
  EXPECT_EQ(logs.count("[Evo] Removed old game from history: table=T1, game_id=G2"), 0u);

  // A known game is found again: its game value is overwritten, nothing is
  // appended or evicted.
  auto again = h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T1","gameId":"G3","gameNumber":"n2","shoeCardsOut":9}})");
  auto d = details_of(again);
  EXPECT_EQ(d.at("table_games").as_array().size(), 3u);
  EXPECT_EQ(d.at("game_state").at("game_value"), "n2");
  EXPECT_EQ(d.at("table_games").at(1).at("last_seq"), 9);
}

TEST(EvoCardDealt, HandsReplaceTheGamesCards) {
  EvoHarness h;
  // Cards become suit symbol plus rank: "TS" gives ♠10, "1H" gives ♥A, "KD" gives ♦K. An unknown
  // suit in "9x" gives ?9, and the non-string 5 is dropped. The banker score 4294967297 (2^32 + 1)
  // is kept as 1, its low 32 bits. Version 11 becomes last_seq, and dealing_started turns true.
  auto outcome = h.feed(R"({"type":"baccarat.cardDealt","args":{"tableId":"T1","gameId":"G1","card":"1H",
      "spot":"Player","version":11,"gameData":{"playerHand":{"cards":["TS","1H"],"score":1},
      "bankerHand":{"cards":["KD",5,"9x"],"score":4294967297}}}})");
  const std::string game =
      R"({"banker_cards":["♦K","?9"],"banker_total":1,"betsclosed_received":false,"betsclosingsoon_received":false,)"
      R"("betsopen_received":false,"created_at":"T","dealing_started":true,"game_id":"G1","game_value":null,)"
      R"("gameresult_value":null,"last_seq":11,"player_cards":["♠10","♥A"],"player_total":1,"table_id":"T1",)"
      R"("timer_value":null,"updated_at":"T"})";
  // card_count is the dealt spot's hand score (player 1 here), and sc is the dealt card text.
  EXPECT_EQ(details_text(outcome), R"({"card_count":1,"filter":"game_signal","game_id":"G1","game_state":)" + game +
                                       R"(,"is_complete":false,"place":"player","sc":"1H","signal_type":"card",)"
                                       R"("table_games":[)" + game + R"(],"table_id":"T1"})");
  EXPECT_EQ(h.signals(), Texts{}) << "dealt cards are not signalled";

  struct Case {
    std::string args;
    std::string place;
    int card_count;
  } cases[] = {
      // The banker's total, a spot of neither hand, a score beyond 64 bits.
      {R"("spot":"BANKER","gameData":{"bankerHand":{"score":6}})", "banker", 6},
      {R"("spot":"Tie","gameData":{"bankerHand":{"score":6}})", "tie", 0},
      {R"("spot":"ÉPlayer","gameData":{"playerHand":{"score":3}})", "éplayer", 0},
      {R"("spot":"player","gameData":{"playerHand":{"score":18446744073709551615}})", "player", 0},
      {R"("spot":"player","gameData":{"playerHand":{"score":2.0}})", "player", 0},
  };
  // The spot is lowercased, so "BANKER" gives banker and "ÉPlayer" gives éplayer. card_count takes
  // the hand's score only for player or banker. A tie spot, another spot, a player score of
  // 18446744073709551615, or a score of 2.0 all give 0. Without a card, sc is empty.
  for (const auto& c : cases) {
    auto d = details_of(h.feed(R"({"type":"baccarat.cardDealt","args":{"tableId":"T1","gameId":"G1",)" + c.args + "}}"));
    EXPECT_EQ(d.at("place"), c.place.c_str()) << c.args;
    EXPECT_EQ(d.at("card_count"), c.card_count) << c.args;
    EXPECT_EQ(d.at("sc"), "") << c.args;
  }

  // A frame without gameData empties both hands; a lower version keeps the
  // higher last_seq.
  auto d = details_of(h.feed(R"({"type":"baccarat.cardDealt","args":{"tableId":"T1","gameId":"G1","version":3}})"));
  EXPECT_EQ(sorn::json::to_text(d.at("game_state").at("player_cards")), "[]");
  EXPECT_EQ(d.at("game_state").at("banker_total"), 0);
  // Version 3 is lower than the stored 11, so last_seq stays 11.
  EXPECT_EQ(d.at("game_state").at("last_seq"), 11);
}

TEST(EvoCardBurned, EndsTheShuffleOfAnyTable) {
  EvoHarness h;
  sorn_test::LogCapture logs("info");
  // A burned card on a table with no game still ends its shuffle. game_id is empty, seq comes from
  // version 4, and shuffle_states maps T9 to false. The endshuffling signal is broadcast and
  // logged once. Without a tableId there is no outcome.
  auto outcome = h.feed(R"({"type":"baccarat.cardBurned","args":{"tableId":"T9","card":"5S","version":4}})");
  EXPECT_EQ(details_text(outcome),
            R"({"card":"5S","filter":"shuffle_signal","game_id":"","seq":4,"shuffle_states":{"T9":false},)"
            R"("shuffling":false,"signal_type":"endshuffling","table_id":"T9"})");
  EXPECT_EQ(h.signals(), Texts{R"({"stype":"endshuffling","table_id":"T9"})"});
  EXPECT_EQ(logs.count("[Evo] Shuffle ended (cardBurned): table=T9, card=5S, seq=4"), 1u);
  EXPECT_FALSE(h.feed(R"({"type":"baccarat.cardBurned","args":{"card":"5S"}})"));
}

TEST(EvoDispatch, OnlyKnownFramesOnTheGameSocketAreRead) {
  EvoHarness h({.broadcast = false});
  sorn_test::LogCapture logs("debug");
  // Non-JSON text, an array, a non-string type, a missing type and an empty object all give
  // nothing. Only "not json" is logged as text data; the rest are logged as json.
  for (std::string text : {"not json", "[1,2]", R"({"type":5})", R"({"args":{}})", "{}"})
    EXPECT_FALSE(h.feed(text)) << text;
  // Type matching is exact. availableTables without its widget prefix and a capitalized
  // BalanceUpdated are logged as unhandled.
  EXPECT_FALSE(h.feed(R"({"type":"availableTables","args":{"availableTables":[]}})"));
  EXPECT_FALSE(h.feed(R"({"type":"BalanceUpdated","args":{"balance":1}})"));
  // Only the multitable filter is read; any other filter is logged as unknown.
  EXPECT_FALSE(h.evo().parse_ws("other", kUrl, PayloadData::from_text(R"({"type":"balanceUpdated","args":{"balance":1}})")));
  // Binary payloads are logged as binary and never read.
  EXPECT_FALSE(h.evo().parse_ws("multitable", kUrl, PayloadData(PayloadData::Binary{{'{', '}'}})));
  EXPECT_EQ(logs.messages(kTarget),
            (Texts{"[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: text",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] WS message: type=availableTables, has_args=true",
                   "[Evo] Unhandled command: availableTables",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] WS message: type=BalanceUpdated, has_args=true",
                   "[Evo] Unhandled command: BalanceUpdated",
                   "[Evo] parse_ws called - filter: other, url: " + std::string(kUrl) + ", data_type: json",
                   "[Evo] Unknown WS filter: other",
                   "[Evo] parse_ws called - filter: multitable, url: " + std::string(kUrl) + ", data_type: binary"}));

  // A text payload is read as JSON too; its length is the text's.
  const std::string spaced = R"( {"type":"balanceUpdated","args":{"balance":2}} )";
  auto from_text = h.evo().parse_ws("multitable", kUrl, PayloadData(PayloadData::Text{spaced}));
  ASSERT_TRUE(from_text);
  // The surrounding spaces count toward content_length.
  EXPECT_EQ(from_text->content_length, spaced.size());
}

TEST(EvoBroadcastOff, StateAndResultsWithoutSignals) {
  EvoHarness h({.broadcast = false});
  EXPECT_TRUE(h.feed(R"({"type":"balanceUpdated","args":{"balance":5}})"));
  EXPECT_TRUE(h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T1","gameId":"G1"}})"));
  // A cardBurned frame without a card still yields a result.
  EXPECT_TRUE(h.feed(R"({"type":"baccarat.cardBurned","args":{"tableId":"T1"}})"));
  // The server never started, so it could not have kept the balance of 5.
  EXPECT_FALSE(h.evo().broadcast_server()->is_running());

  // Nothing was kept on the server either: a client of a server started now
  // gets no balance.
  const auto port = broadcast_test::free_port();
  // The port is set while the server stays disabled, then the server is enabled separately, so it
  // starts on that port.
  h.set_options(R"({"ws_broadcast_port":)" + std::to_string(port) + R"(,"ws_broadcast_enabled":false})");
  h.set_options(R"({"ws_broadcast_enabled":true})");
  auto client = broadcast_test::TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);
  // The greeting goes straight from the table list to the strategy info, with no balance in
  // between.
  EXPECT_EQ(client->read_text(), kEmptyList);
  EXPECT_EQ(client->read_text(), R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})");
  // The game fed while broadcasting was off is still in the history.
  auto history = h.evo().execute_command("get_table_game_history", boost::json::value{{"table_id", "T1"}});
  EXPECT_EQ(history->at("games").as_array().size(), 1u);
}

}  // namespace
}  // namespace evo_test
