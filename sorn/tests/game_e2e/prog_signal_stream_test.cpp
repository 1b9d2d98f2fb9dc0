// The prog signal stream end to end: sorn-driver with the real Chromium on
// the fake multitable lobby, a signal client on the strategy's port.
#include "fixtures/driver_session.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/ws_test_client.hpp"

#include "common/json/writer.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;
using broadcast_test::TestClient;
using Texts = std::vector<std::string>;

// Served as the page's session. The end of the test requires the log to show JSESSIONID=*** and
// never this raw value.
constexpr std::string_view kSession = "sess-7f3a9c";

// One full round of game 555 on BACCARAT_1, which tableconfig resolves to 7001. The name map also
// lists LIGHTNING_BACCARAT_1, yet the table_name result below reports only BACCARAT_1 with
// table_count 1. The one pause comes before betsclosingsoon, 200 ms.
sorn_test::FakeGameSite::Options prog_site() {
  sorn_test::FakeGameSite::Options site;
  site.session_id = std::string(kSession);
  site.table_name_body = R"({"game":{"BACCARAT_1":"Baccarat 1","LIGHTNING_BACCARAT_1":"Lightning"}})";
  site.reply_trigger = "hello";
  site.after_reply = {
      {300ms, R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":"7001"}})"},
      {0ms, R"({"tablesorder":["7001"]})"},
      {0ms, R"({"game":{"table":"BACCARAT_1","id":555,"value":"12","seq":1}})"},
      {0ms, R"({"timer":{"table":"BACCARAT_1","id":"555","value":15,"seq":2}})"},
      {0ms, R"({"betsopen":{"table":"BACCARAT_1","game":"555","seq":3}})"},
      {200ms, R"({"betsclosingsoon":{"table":"BACCARAT_1","game":"555","seq":4}})"},
      {0ms, R"({"betsclosed":{"table":"BACCARAT_1","game":"555","seq":5}})"},
      {0ms, R"({"startDealing":{"table":"BACCARAT_1","game":"555","seq":6}})"},
      {0ms, R"({"card":{"table":"BACCARAT_1","game":"555","place":"player","sc":"KH","cardCount":"0","seq":7}})"},
      {0ms, R"({"gameresult":{"table":"BACCARAT_1","id":"555","value":"banker","seq":8}})"},
  };
  return site;
}

// The greeting before any table is known; kListed takes its title from the name map once
// tableconfig arrives.
constexpr std::string_view kEmptyList = R"({"stype":"table_list","tables":[]})";
constexpr std::string_view kListed = R"({"stype":"table_list","tables":[{"tid":"7001","title":"Baccarat 1"}]})";
constexpr std::string_view kBalance = R"({"balance":1000.0,"stype":"balance"})";

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, ProgLobbyRoundReachesTheSignalClients) {
  sorn_test::FakeGameSite site(prog_site());
  sorn_test::DriverSession driver("debug");
  const auto port = broadcast_test::free_port();
  // prog is selected without any set call, so it is the driver's starting strategy.
  EXPECT_EQ(driver.call("get_parse_strategy", "{}"), R"({"id":1,"ok":"prog"})");
  // Broadcasting is on from the start: a port alone would start the server,
  // so off, the port, then on.
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":false}})"),
            R"({"id":2,"ok":null})");
  // Set while broadcasting is off, so the server starts only on the enable call below, and on this
  // port.
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_port":)" + std::to_string(port) + "}}"),
            R"({"id":3,"ok":null})");
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":true}})"),
            R"({"id":4,"ok":null})");
  auto client = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(client) << driver.errors();

  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.prog_lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  // Traced from the frames: game value "12" becomes game_no, timer value 15 becomes the string
  // "15", and gameresult "banker" becomes "BANKER". The game frame's numeric id 555 arrives as the
  // string "555".
  const Texts expected{std::string(kEmptyList),
                       std::string(kBalance),
                       std::string(kListed),
                       R"({"game_id":"555","game_no":"12","stype":"new-game","table_id":"7001"})",
                       R"({"game_id":"555","stype":"timer","table_id":"7001","value":"15"})",
                       R"({"game_id":"555","stype":"betsopen","table_id":"7001"})",
                       R"({"game_id":"555","stype":"betsclosingsoon","table_id":"7001"})",
                       R"({"game_id":"555","stype":"betsclosed","table_id":"7001"})",
                       R"({"game_id":"555","stype":"gameresult","table_id":"7001","value":"BANKER"})"};
  const auto [seen, complete] = client->read_subsequence(expected);
  EXPECT_TRUE(complete) << "seen: " << ::testing::PrintToString(seen) << "\n" << driver.errors();
  // Unlike the evo greeting, prog sends no strategy_info text.
  for (const auto& text : seen) EXPECT_EQ(text.find("strategy_info"), std::string::npos) << text;

  // A later client is greeted with what the server keeps.
  auto late = TestClient::connect(port, {});
  ASSERT_TRUE(late);
  // A late client receives only the stored list and balance; the empty list is no longer kept.
  EXPECT_EQ(late->read_text(), kListed);
  EXPECT_EQ(late->read_text(), kBalance);

  // What the front end was told.
  Texts results;
  // Serialized so that has() can match substrings. It is true if any result contains the part.
  for (const auto& event : driver.events("parse_result")) results.push_back(sorn::json::to_text(event));
  auto has = [&](std::string_view part) {
    for (const auto& r : results)
      if (r.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(R"("data":{"balance":1000.0,"filter":"balance"})")) << ::testing::PrintToString(results);
  EXPECT_TRUE(has(R"("filter":"table_name","game":{"BACCARAT_1":"Baccarat 1"},"table_count":1)"));
  EXPECT_TRUE(has(R"("data":{"filter":"user_info"})"));
  EXPECT_TRUE(has(R"("activated":true,"active":true,"command":"tableconfig","filter":"multitable","table_id":"7001")"));
  EXPECT_TRUE(has(R"("command":"tablesorder","count":1,"filter":"multitable","table_ids":["7001"])"));
  EXPECT_TRUE(has(R"("signal_type":"gameresult","table_games":)"));
  // The card frame's cardCount "0", a string, arrives as the number 0.
  EXPECT_TRUE(has(R"("card_count":0,"filter":"game_signal")"));
  // The card code "KH" is rendered as "♥K".
  EXPECT_TRUE(has(R"("player_cards":["♥K"])"));

  EXPECT_EQ(driver.finish(), 0) << driver.errors();
  // Read after finish so that the whole log is checked.
  const auto errors = driver.errors();
  EXPECT_NE(errors.find("JSESSIONID=***"), std::string::npos) << "the URLs were logged";
  std::istringstream lines(errors);
  // Each log line is checked on its own, so the failure names the line that leaked the session id.
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.find(kSession), std::string::npos) << "the session id reached the log: " << line;
}

}  // namespace
