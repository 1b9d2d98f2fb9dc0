// The evo strategy's bet handler as a signal client meets it: started with
// the signal server, answering on the signal stream even without a browser,
// and gone once the strategy stops.
#include "fixtures/log_capture.hpp"
#include "fixtures/ws_test_client.hpp"
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/evo/evo_strategy.hpp"

#include "common/async/runtime.hpp"
#include "common/json/reader.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace bets_test {
namespace {

using namespace std::chrono_literals;

// A bet frame as a signal client sends it. Its data carries gameNo and balance besides table, game
// and player, and the first test expects that data to be logged whole, with its keys in sorted
// order.
constexpr std::string_view kBetFrame =
    R"({"ctype":"bet","data":{"tableId":"T1","gameId":"G1","gameNo":"7","balance":50000,"player":1000}})";

// The next bet_result on the stream, skipping the greeting.
std::string next_bet_result(broadcast_test::TestClient& client) {
  // read_text gives up after 10 s with nothing, and that ends the loop. The fixed "no bet_result"
  // text then makes the EXPECT_EQ fail with a readable value instead of hanging. Any frame whose
  // text lacks the bet_result stype, such as the greeting, is skipped.
  while (auto text = client.read_text(10s))
    if (text->find(R"("stype":"bet_result")") != std::string::npos) return *text;
  return "no bet_result";
}

// Polls up to 500 times at 10 ms, about 5 s, because the handler loop logs from the runtime's
// threads and not from the test thread.
bool wait_for_log(const sorn_test::LogCapture& logs, std::string_view line) {
  for (int i = 0; i < 500 && logs.count(line) == 0; ++i) std::this_thread::sleep_for(10ms);
  return logs.count(line) > 0;
}

// No instance manager and no CDP slot are given to the strategy, so the handler fails at its first
// check, on the socket lookup.
TEST(StrategyBets, HandlerAnswersWithTheMissingPieceAndEndsWithTheStrategy) {
  sorn_test::LogCapture logs("info");
  sorn::async::Runtime runtime(2);
  auto evo = std::make_unique<sorn_lib::evo::EvoStrategy>(runtime.executor());
  const auto port = broadcast_test::free_port();
  evo->set_options(sorn::json::parse_value(R"({"ws_broadcast_port":)" + std::to_string(port) + "}")->as_object());
  evo->set_options(sorn::json::parse_value(R"({"ws_broadcast_enabled":true})")->as_object());
  // The loop starts only once the signal server is enabled, so this log line shows that enabling
  // the broadcast also started the bet handler.
  ASSERT_TRUE(wait_for_log(logs, "[Evo] Bet handler loop started"));

  auto client = broadcast_test::TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->send_text(std::string(kBetFrame)));
  // The answer echoes tableId and gameId as table_id and game_id, with success false and the
  // reason in error. Keys come out in sorted order.
  EXPECT_EQ(next_bet_result(*client),
            R"({"error":"no active multitable WS instance","game_id":"G1","stype":"bet_result","success":false,)"
            R"("table_id":"T1"})");
  // Exactly one log line, holding the data object and not the whole frame: there is no ctype in
  // it, and its keys are sorted.
  EXPECT_EQ(logs.count(R"([Evo] Bet request received: {"balance":50000,"gameId":"G1","gameNo":"7","player":1000,)"
                       R"("tableId":"T1"})"),
            1u);

  // Awaiting stop() is what ends the handler loop here; the next test shows that releasing the
  // strategy does so too.
  runtime.block_on(evo->stop());
  EXPECT_TRUE(wait_for_log(logs, "[Evo] Bet handler loop ended"));
  evo.reset();
  client.reset();
  runtime.stop();
}

// A connected multitable socket r1 gets the handler past the socket check. The CDP slot is made
// but nothing is emplaced in it, so the handler fails on the missing browser.
TEST(StrategyBets, HandlerWithASocketButNoBrowserSaysSo) {
  sorn_test::LogCapture logs("info");
  sorn::async::Runtime runtime(2);
  auto instances = std::make_shared<sorn_lib::analyzer::websocket::WsInstanceManager>(runtime.executor());
  runtime.block_on(instances->register_ws_instance("r1", "page-1", "wss://games.test/game/multiwidget/", "multitable"));
  runtime.block_on(instances->mark_ws_connected("r1"));
  auto evo = std::make_unique<sorn_lib::evo::EvoStrategy>(runtime.executor());
  evo->set_ws_instance_manager(instances);
  evo->set_cdp_manager(sorn_lib::cdp::make_cdp_manager_slot(runtime.executor()));
  const auto port = broadcast_test::free_port();
  evo->set_options(sorn::json::parse_value(R"({"ws_broadcast_port":)" + std::to_string(port) + "}")->as_object());
  evo->set_options(sorn::json::parse_value(R"({"ws_broadcast_enabled":true})")->as_object());

  auto client = broadcast_test::TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->send_text(std::string(kBetFrame)));
  EXPECT_EQ(next_bet_result(*client),
            R"({"error":"CDP manager not connected","game_id":"G1","stype":"bet_result","success":false,)"
            R"("table_id":"T1"})");

  // Released without stop(): the handler ends all the same.
  evo.reset();
  // The end of the loop is only logged, so the test polls for that line after the reset.
  EXPECT_TRUE(wait_for_log(logs, "[Evo] Bet handler loop ended"));
  client.reset();
  runtime.stop();
}

}  // namespace
}  // namespace bets_test
