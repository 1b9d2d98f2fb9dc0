// The evo signal stream end to end: sorn-driver with the real Chromium on
// the fake game site, a signal client on the strategy's port.
#include "fixtures/driver_session.hpp"
#include "fixtures/evo_scripted_table.hpp"
#include "fixtures/evo_signals.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/key_order.hpp"
#include "fixtures/ws_test_client.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using broadcast_test::TestClient;
using Texts = std::vector<std::string>;

constexpr const char* kBoardDriver = SORN_BINARY_DIR "/tools/sorn_ruvu-driver/sorn_ruvu-driver";

constexpr std::string_view kListed =
    R"({"stype":"table_list","tables":[{"tid":"tbl1","title":"Speed Baccarat 1","tvid":"vt1"}]})";
constexpr std::string_view kBalance = R"({"balance":1000.0,"stype":"balance"})";
constexpr std::string_view kInfo = R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})";
constexpr std::string_view kShoe =
    R"({"bead_plate":[["BN0","RN0","RN0","---","---","---"]],"big_road":[["PN0","---","---","---","---","---"],)"
    R"(["BN0","BN0","---","---","---","---"]],"shoe":"PBB","stype":"shoe","table_id":"tbl1"})";

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, EvoScriptedTableReachesTheSignalClients) {
  sorn_test::FakeGameSite site(sorn_test::evo_scripted_table());
  sorn_test::DriverSession driver("sorn_lib::analyzer::strategy::evo=info,sorn_lib::infrastructure=info");
  const auto port = broadcast_test::free_port();
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
  // The port first: enabling first would start on the previous port.
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_port":)" + std::to_string(port) + "}}"),
            R"({"id":2,"ok":null})");
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":true}})"),
            R"({"id":3,"ok":null})");
  auto client = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(client) << driver.errors();
  EXPECT_EQ(client->read_text(), R"({"stype":"table_list","tables":[]})");
  EXPECT_EQ(client->read_text(), kInfo);

  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  const Texts expected{std::string(kListed),
                       std::string(kBalance),
                       R"({"game_id":"g1","game_no":"1-1","stype":"new-game","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"betsopen","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"timer","table_id":"tbl1","value":"5"})",
                       R"({"game_id":"g1","stype":"betsclosingsoon","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"betsclosed","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"gameresult","table_id":"tbl1","value":"Banker"})",
                       std::string(kShoe),
                       R"({"stype":"startshuffling","table_id":"tbl1"})",
                       R"({"stype":"endshuffling","table_id":"tbl1"})"};
  // Table lists repeat on every balance: the expected texts must appear as a
  // subsequence, in order.
  const auto [seen, complete] = client->read_subsequence(expected);
  EXPECT_TRUE(complete) << "seen: " << ::testing::PrintToString(seen) << "\n" << driver.errors();

  // A later client is greeted with what the server keeps.
  auto late = TestClient::connect(port, {});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->read_text(), kListed);
  EXPECT_EQ(late->read_text(), kBalance);
  EXPECT_EQ(late->read_text(), kInfo);
  EXPECT_EQ(late->read_text(), kShoe);

  // The strategy's snapshot commands answer with keys ascending at every
  // depth, records included.
  for (const char* command : {R"({"command":"get_tables_snapshot"})", R"({"command":"get_game_history"})",
                              R"({"command":"get_table_game_history","params":{"table_id":"tbl1"}})",
                              R"({"command":"get_statistic_data"})",
                              R"({"command":"get_table_statistic","params":{"table_id":"tbl1"}})"}) {
    const auto answer = driver.call("execute_strategy_command", command);
    const auto parsed = boost::json::parse(answer);
    ASSERT_TRUE(parsed.as_object().contains("ok")) << answer;
    EXPECT_TRUE(parsed.at("ok").at("success").as_bool()) << answer;
    EXPECT_EQ(sorn_test::first_unsorted_object(parsed.at("ok")), "") << command << " " << answer;
  }

  // Selecting evo again: the old server closes its clients, the new
  // strategy serves the same port with the saved options.
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":10,"ok":"evo"})");
  EXPECT_TRUE(client->read_until_closed(10s));
  auto fresh = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(fresh) << driver.errors();
  EXPECT_EQ(fresh->read_text(), R"({"stype":"table_list","tables":[]})");
  EXPECT_EQ(fresh->read_text(), kInfo);

  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

// The board's page tests replay what sorn_ruvu-driver receives from this
// table (sorn_ruvu/frontend/tests/pages/recordings). The recording must stay
// what sorn sends: every recorded frame arrives here, in order.
// SORN_RECORD_BOARD_STREAM=<file> writes a new recording instead.
TEST(RealChrome, BoardDriverReceivesTheRecordedEvoStream) {
  sorn_test::FakeGameSite site(sorn_test::evo_scripted_table());
  sorn_test::DriverSession driver;
  const auto signals = sorn_test::start_evo_signals(driver);
  ASSERT_NE(signals, 0) << driver.errors();
  const auto port = std::to_string(signals);

  sorn_test::DriverSession board("", "", kBoardDriver);
  board.call("ws_set_url", R"({"url":"ws://127.0.0.1:)" + port + R"("})");
  const auto connected = board.call("ws_connect", "{}");
  ASSERT_NE(connected.find("connected"), std::string::npos) << connected << board.errors();
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  const std::string last = R"(\"stype\":\"endshuffling\")";
  for (int i = 0; i < 600 && board.output().find(last) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(board.finish(), 0) << board.errors();
  EXPECT_EQ(driver.finish(), 0) << driver.errors();

  Texts lines;
  std::istringstream out(board.output());
  for (std::string line; std::getline(out, line);)
    if (line.starts_with(R"({"event":"tauri-on-message")")) lines.push_back(line);
  ASSERT_FALSE(lines.empty()) << board.errors();
  if (const char* target = std::getenv("SORN_RECORD_BOARD_STREAM")) {
    std::ofstream file(target);
    for (const auto& line : lines) file << line << "\n";
    return;
  }
  // The server repeats what it keeps (the table list) as clients and
  // balances come and go: each distinct frame counts once, at its first arrival.
  auto distinct = [](std::istream& in) {
    Texts kept;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && std::find(kept.begin(), kept.end(), line) == kept.end()) kept.push_back(line);
    return kept;
  };
  std::istringstream live(board.output());
  std::istringstream recorded(
      sorn::shell::testing::read_file(SORN_FIXTURES_DIR "/../../../sorn_ruvu/frontend/tests/pages/recordings/evo-fake-site.jsonl"));
  const Texts received = distinct(live);
  std::size_t at = 0;
  for (const auto& line : distinct(recorded)) {
    while (at < received.size() && received[at] != line) ++at;
    ASSERT_LT(at, received.size()) << "not received in order: " << line << "\nreceived: " << board.output();
    ++at;
  }
}

}  // namespace
