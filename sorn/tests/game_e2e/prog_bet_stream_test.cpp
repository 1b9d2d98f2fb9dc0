// prog bets, shoes and shuffles end to end: sorn-driver with the real
// Chromium on the fake multitable lobby, a signal client placing bets, a UDP
// listener for the shoe datagram.
#include "fixtures/driver_session.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/udp_listener.hpp"
#include "fixtures/ws_test_client.hpp"
#include "prog/bet_xml.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using broadcast_test::TestClient;
using Texts = std::vector<std::string>;

// Reappears in two checks below: as the uId attribute of every bet's XML command, and in the
// driver's log line reporting that the id was taken from an HTTP URL.
constexpr std::string_view kUserId = "u-42";

// One multitable lobby round without a game. Once the page sends a frame containing the reply
// trigger, the site sends these frames. Only the first waits 300 ms. Tableconfig ties the table
// key BACCARAT_1 to the id 7001, which the signals use. The statistic's bead plate and big road
// become the "PBT" shoe asserted below.
sorn_test::FakeGameSite::Options prog_site() {
  sorn_test::FakeGameSite::Options site;
  // The page must be able to read a user id before bets can carry uId; before the launch, a bet
  // fails with "user_id not available yet".
  site.user_id = std::string(kUserId);
  site.table_name_body = R"({"game":{"BACCARAT_1":"Baccarat 1"}})";
  site.reply_trigger = "hello";
  site.after_reply = {
      {300ms, R"({"tableconfig":{"table_name":"BACCARAT_1","tableId":"7001"}})"},
      {0ms, R"({"tablesorder":["7001"]})"},
      {0ms, R"({"statistic":{"table":"BACCARAT_1","seq":9,)"
            R"("value":"{\"beadPlate\":[[\"B\",\"R\"],[\"G\"]],\"bigRoad\":[[\"B\"]]}"}})"},
      {0ms, R"({"ShoeSummary":{"table":"BACCARAT_1","seq":10,"totalGames":"3","playerWinCounter":"1"}})"},
      {0ms, R"({"startshuffling":{"table":"BACCARAT_1","seq":11}})"},
      {0ms, R"({"endshuffling":{"table":"BACCARAT_1","seq":12}})"},
  };
  return site;
}

// Skips every other signal, such as shoes and shuffles. Each read may wait up to 40 s, and the
// loop ends when a read yields nothing. In that case it returns the sentinel text, so the
// EXPECT_EQ prints a readable mismatch rather than dereferencing an empty result.
std::string bet_result(TestClient& client) {
  while (auto text = client.read_text(40s))
    if (text->find(R"("stype":"bet_result")") != std::string::npos) return *text;
  return "no bet_result";
}

// The frames the site received after the first `from`, waiting (bounded) for `count`.
Texts received_after(const sorn_test::FakeGameSite& site, std::size_t from, std::size_t count) {
  // Polls for at most 400 × 50 ms = 20 s. It returns whatever arrived after `from`, which may be
  // more than `count`. std::min keeps the start iterator inside the vector if fewer than `from`
  // frames exist.
  for (int i = 0; i < 400 && site.received().size() < from + count; ++i) std::this_thread::sleep_for(50ms);
  const auto all = site.received();
  return Texts(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, ProgBetsShoesAndShufflesGoThroughTheLobby) {
  sorn_test::FakeGameSite site(prog_site());
  sorn_test::DriverSession driver("debug");
  sorn_test::UdpListener udp;
  const auto port = broadcast_test::free_port();
  // Broadcasting is turned off first, so the port set next cannot start the server on the previous
  // port.
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":false}})"),
            R"({"id":1,"ok":null})");
  // The UDP target and the broadcast port go in while broadcasting is off. The reply ids 1, 2 and
  // 3 count the driver calls in order.
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"udp_enabled":true,"udp_target_host":"127.0.0.1",)"
                                                R"("udp_port":)" + std::to_string(udp.port()) +
                                                    R"(,"ws_broadcast_port":)" + std::to_string(port) + "}}"),
            R"({"id":2,"ok":null})");
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":true}})"),
            R"({"id":3,"ok":null})");
  auto client = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(client) << driver.errors();

  // No page yet: the user id is missing.
  ASSERT_TRUE(client->send_text(R"({"ctype":"bet","data":{"tableId":"7001","gameId":"555","player":1000}})"));
  // The result's keys come out in ascending order, and the table and game ids are echoed even on
  // failure.
  EXPECT_EQ(bet_result(*client), R"({"error":"user_id not available yet","game_id":"555","stype":"bet_result",)"
                                  R"("success":false,"table_id":"7001"})");

  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.prog_lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  // The shoe under the resolved table id, then both shuffles.
  const Texts expected{
      R"({"bead_plate":[["B","R"],["G"]],"big_road":[["B"]],"shoe":"PBT","stype":"shoe","table_id":"7001"})",
      R"({"stype":"startshuffling","table_id":"7001"})", R"({"stype":"endshuffling","table_id":"7001"})"};
  // Other texts may come in between. The shoe is listed under 7001, the id resolved from
  // tableconfig, while the UDP datagram below keeps the key BACCARAT_1.
  const auto [seen, complete] = client->read_subsequence(expected);
  ASSERT_TRUE(complete) << "seen: " << ::testing::PrintToString(seen) << "\n" << driver.errors();
  // The ShoeSummary frame feeds nothing a client sees: no signal text may mention it.
  for (const auto& text : seen) EXPECT_EQ(text.find("ShoeSummary"), std::string::npos) << "never sent: " << text;
  // The datagram carries the table key as received.
  EXPECT_EQ(udp.receive(), R"({"stype":"shoe","table_id":"BACCARAT_1","shoe":"PBT"})");
  ASSERT_NE(driver.errors().find("[Prog] Extracted userId from HTTP URL: " + std::string(kUserId)), std::string::npos)
      << driver.errors();

  {
    SCOPED_TRACE("a bet goes out as the lobby's XML command");
    // Counting first means only the frames caused by this bet are compared.
    const auto before = site.received().size();
    ASSERT_TRUE(client->send_text(
        R"({"ctype":"bet","data":{"tableId":"7001","gameId":"555","player":1000,"tie":0,"bankerPair":25}})"));
    EXPECT_EQ(bet_result(*client), R"({"game_id":"555","stype":"bet_result","success":true,"table_id":"7001"})")
        << driver.errors();
    const auto frames = received_after(site, before, 1);
    ASSERT_EQ(frames.size(), 1u);
    // The ck attributes are compared as CK. In this trace, player 1000 becomes bc 0, tie 0 still
    // goes out as amt 0 with bc 2, and bankerPair 25 becomes bc 4.
    EXPECT_EQ(prog_test::with_checks_blanked(frames[0]),
              R"(<command channel="table-7001"><lpbet gm="mtb_desktop" gId="555" uId="u-42" ck="CK">)"
              R"(<bet amt="1000" bc="0" ck="CK"/><bet amt="0" bc="2" ck="CK"/><bet amt="25" bc="4" ck="CK"/>)"
              R"(</lpbet></command>)");
  }
  {
    SCOPED_TRACE("ids with quotes: escaped in the XML, raw in the result");
    const auto before = site.received().size();
    // banker 5 becomes a single bet with bc 1.
    ASSERT_TRUE(client->send_text(R"({"ctype":"bet","data":{"tableId":"t\"1'","gameId":"g\"2","banker":5}})"));
    EXPECT_EQ(bet_result(*client), R"({"game_id":"g\"2","stype":"bet_result","success":true,"table_id":"t\"1'"})");
    const auto frames = received_after(site, before, 1);
    ASSERT_EQ(frames.size(), 1u);
    // The quotes in the ids show up as &quot; and &apos; in the attributes, while the JSON result
    // echoes them unescaped.
    EXPECT_EQ(prog_test::with_checks_blanked(frames[0]),
              R"(<command channel="table-t&quot;1&apos;"><lpbet gm="mtb_desktop" gId="g&quot;2" uId="u-42" ck="CK">)"
              R"(<bet amt="5" bc="1" ck="CK"/></lpbet></command>)");
  }

  // The strategy's commands answer through the driver.
  const auto statistic = boost::json::parse(
      driver.call("execute_strategy_command", R"({"command":"get_table_statistic","params":{"table_id":"BACCARAT_1"}})"));
  ASSERT_TRUE(statistic.as_object().contains("ok")) << statistic;
  EXPECT_EQ(statistic.at("ok").at("success"), boost::json::value(true)) << statistic;
  EXPECT_EQ(statistic.at("ok").at("statistic").at("shoe"), boost::json::value("PBT")) << statistic;
  const auto removed = boost::json::parse(driver.call("execute_strategy_command", R"({"command":"remove_inactive_tables"})"));
  ASSERT_TRUE(removed.as_object().contains("ok")) << removed;
  EXPECT_EQ(removed.at("ok").at("success"), boost::json::value(true)) << removed;
  // Only the shape of removed_keys is checked, not which keys it holds.
  EXPECT_TRUE(removed.at("ok").at("removed_keys").is_array()) << removed;

  // A nonzero exit from the driver fails the test even when every signal arrived.
  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

}  // namespace
