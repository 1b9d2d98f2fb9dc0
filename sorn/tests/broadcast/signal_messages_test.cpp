/*
 * Checks the exact JSON texts built for broadcast, how client frames and bet data are read, and
 * which Origin headers are accepted. Each test walks a table of input and expected result, so a
 * change in member order, number format or accepted shape fails and names its case.
 */
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include "sorn/src/infrastructure/ws_broadcast/origin_policy.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::infrastructure::ws_broadcast;

// The expected strings are compact and sort members by key bytes. For example, "balance" sorts
// before "stype", and "stype" sorts before "tags" and "user_id". An integer balance is written as
// a double: 1000 becomes 1000.0.
TEST(SignalMessages, AreCompactWithMembersInByteOrder) {
  // An empty road column still appears as [] inside the outer array.
  const Road big_road{{"B", "R"}, {}};
  const Road bead_plate{{"BN0", "---"}};
  const struct {
    std::string written;
    std::string expected;
  } cases[] = {
      {table_list_message({{"T1", "Baccarat \"A\""}, {"T2", "B"}}),
       R"({"stype":"table_list","tables":[{"tid":"T1","title":"Baccarat \"A\""},{"tid":"T2","title":"B"}]})"},
      {table_list_message({}), R"({"stype":"table_list","tables":[]})"},
      {balance_message(1000), R"({"balance":1000.0,"stype":"balance"})"},
      {balance_message(12.5), R"({"balance":12.5,"stype":"balance"})"},
      {strategy_info_message("evo", "u1", boost::json::parse(R"({"z":1,"master":true})")),
       R"({"strategy":"evo","stype":"strategy_info","tags":{"master":true,"z":1},"user_id":"u1"})"},
      {shoe_message("T1", "PB", big_road, bead_plate),
       R"({"bead_plate":[["BN0","---"]],"big_road":[["B","R"],[]],"shoe":"PB","stype":"shoe","table_id":"T1"})"},
      {new_game_message("T1", "G1", "7"), R"({"game_id":"G1","game_no":"7","stype":"new-game","table_id":"T1"})"},
      {new_game_message("T1", "G1", std::nullopt),
       R"({"game_id":"G1","game_no":null,"stype":"new-game","table_id":"T1"})"},
      {timer_message("T1", "G1", "15"), R"({"game_id":"G1","stype":"timer","table_id":"T1","value":"15"})"},
      {game_result_message("T1", "G1", std::nullopt),
       R"({"game_id":"G1","stype":"gameresult","table_id":"T1","value":null})"},
      {betting_phase_message(BettingPhase::open, "T1", "G1"), R"({"game_id":"G1","stype":"betsopen","table_id":"T1"})"},
      {betting_phase_message(BettingPhase::closing_soon, "T1", "G1"),
       R"({"game_id":"G1","stype":"betsclosingsoon","table_id":"T1"})"},
      {betting_phase_message(BettingPhase::closed, "T1", "G1"), R"({"game_id":"G1","stype":"betsclosed","table_id":"T1"})"},
      {shuffling_message(true, "T1"), R"({"stype":"startshuffling","table_id":"T1"})"},
      {shuffling_message(false, "T1"), R"({"stype":"endshuffling","table_id":"T1"})"},
      {bet_result_message("T1", "G1", true, std::nullopt),
       R"({"game_id":"G1","stype":"bet_result","success":true,"table_id":"T1"})"},
      {bet_result_message("", "G1", false, "missing tableId"),
       R"({"error":"missing tableId","game_id":"G1","stype":"bet_result","success":false,"table_id":""})"},
      {bet_rejected_message("G1", ""), R"({"gameId":"G1","gameTime":"","stype":"bet_rejected"})"},
  };
  // The comparison is on whole strings, so any added whitespace also fails.
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

// A frame is served only if it is one JSON object whose ctype is exactly the lowercase string msg
// or bet and which has a data member. A data value of null counts as present.
TEST(ClientMessages, OnlyMsgAndBetWithDataAreServed) {
  const auto msg = read_client_message(R"({"data":{"a":1},"ctype":"msg","extra":0})");
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->kind, ClientMessage::Kind::msg);
  EXPECT_EQ(msg->data, boost::json::parse(R"({"a":1})"));

  const auto bet = read_client_message(R"({"ctype":"bet","data":null})");
  ASSERT_TRUE(bet);
  EXPECT_EQ(bet->kind, ClientMessage::Kind::bet);
  EXPECT_TRUE(bet->data.is_null());

  // Refused cases include text after the object, an upper-case ctype, an array ctype and a bet
  // with no data.
  for (const char* ignored : {"", "not json", "\"msg\"", "[]", R"({"ctype":"msg","data":1} x)",
                              R"({"ctype":"MSG","data":1})", R"({"ctype":["msg"],"data":1})",
                              R"({"ctype":"bet"})"})
    EXPECT_FALSE(read_client_message(ignored)) << ignored;
}

// Only JSON strings fill text fields and only integers that fit in int64 fill number fields.
// gameId 9 is a number, so game_id stays empty. 500.5 and 1e3 are doubles, "5" is a string, and
// 9223372036854775808 is one past INT64_MAX, so all four come back unset. A negative value such as
// -3 is kept.
TEST(BetData, ReadsTextsAndSigned64BitIntegersOnly) {
  const auto bet = read_bet_data(boost::json::parse(R"({
    "tableId":"T9","gameId":9,"gameNo":"12","balance":-3,"action":"undo",
    "player":1000,"banker":500.5,"tie":0,"playerPair":"5","bankerPair":9223372036854775808,
    "undoBetType":"player","undoAmount":1e3})"));
  EXPECT_EQ(bet.table_id, "T9");
  EXPECT_EQ(bet.game_id, "");
  EXPECT_EQ(bet.game_no, "12");
  EXPECT_EQ(bet.balance, -3);
  EXPECT_EQ(bet.action, "undo");
  EXPECT_EQ(bet.player, 1000);
  EXPECT_EQ(bet.banker, std::nullopt);
  EXPECT_EQ(bet.tie, 0);
  EXPECT_EQ(bet.player_pair, std::nullopt);
  EXPECT_EQ(bet.banker_pair, std::nullopt);
  EXPECT_EQ(bet.undo_bet_type, "player");
  EXPECT_EQ(bet.undo_amount, std::nullopt);

  // Input that is not an object leaves every field at its default.
  const auto not_an_object = read_bet_data(boost::json::parse("[1]"));
  EXPECT_EQ(not_an_object.table_id, "");
  EXPECT_EQ(not_an_object.player, std::nullopt);
}

TEST(OriginPolicy, AllowsOnlyLoopbackPagesAndTheApp) {
  const struct {
    const char* origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1", true},       {"http://127.0.0.1:5173", true},
      {"https://localhost:8443", true}, {"HTTP://LOCALHOST", true},
      {"http://[::1]:80", true},        {"sorn://app", true},
      {"sorn://app.evil", false},       {"sorn://localhost", false},
      {"null", false},                  {"", false},
      {"http://evil.example", false},   {"http://localhost.evil.example", false},
      {"http://127.0.0.1.nip.io", false}, {"http://127.0.0.1@evil.example", false},
      {"http://localhost:80x", false},  {"file://", false},
      {"ws://127.0.0.1", false},        {"http://[::1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_origin(c.origin), c.allowed) << c.origin;
}

}  // namespace
