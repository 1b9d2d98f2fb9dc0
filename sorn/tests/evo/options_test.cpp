// The signal server follows the broadcast options; the strategy information
// is stored whenever it starts.
#include "evo_harness.hpp"

#include "sorn/src/analyzer/strategy/user_profile.hpp"
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"

#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace evo_test {
namespace {

using broadcast_test::TestClient;
using Texts = std::vector<std::string>;
// kTarget is the log target whose messages are compared in order.
constexpr std::string_view kTarget = "sorn_lib::analyzer::strategy::evo";
// kEmptyList is the first message a client receives on connecting while no table is known.
constexpr std::string_view kEmptyList = R"({"stype":"table_list","tables":[]})";

TEST(EvoOptions, EnablingStartsOnThePortHeldBeforeThenMoves) {
  EvoHarness h({.broadcast = false});
  sorn_test::LogCapture logs("info");
  const auto first = broadcast_test::free_port();
  const auto second = broadcast_test::free_port();
  h.set_options(R"({"ws_broadcast_port":)" + std::to_string(first) + "}");
  // Setting a port while broadcasting is disabled only stores that port.
  EXPECT_FALSE(h.evo().broadcast_server()->is_running()) << "a port alone starts nothing";

  // Enabling together with a new port: started on the old one, restarted
  // on the new one, the table list published each time.
  h.set_options(R"({"ws_broadcast_port":)" + std::to_string(second) + R"(,"ws_broadcast_enabled":true})");
  EXPECT_TRUE(h.evo().broadcast_server()->is_running());
  EXPECT_TRUE(broadcast_test::connection_refused(first));
  auto client = TestClient::connect_when_listening(second);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->read_text(), kEmptyList);
  // The expected order shows the start happening on the first port before the second port is
  // applied. The missing cdp and socket handles are only warned about, and the bet handler still
  // starts.
  EXPECT_EQ(logs.messages(kTarget),
            (Texts{"[Evo] WebSocket broadcast port updated to: " + std::to_string(first),
                   "[Evo] WebSocket broadcast enabled: true",
                   "[Evo] cdp_manager not injected",
                   "[Evo] ws_instance_manager not injected",
                   "[Evo] Bet handler loop started",
                   "[Evo] Bet handler spawned",
                   "[Evo] strategy_info updated: user_id=",
                   "[Evo] WebSocket broadcast port updated to: " + std::to_string(second)}));
  // get_options reports the port that was applied last.
  EXPECT_EQ(h.evo().get_options().at("ws_broadcast_port"), second);
}

TEST(EvoOptions, DisablingStopsAndEnablingAgainStartsAnew) {
  EvoHarness h({.broadcast = false});
  const auto port = broadcast_test::free_port();
  h.set_options(R"({"ws_broadcast_port":)" + std::to_string(port) + "}");
  h.set_options(R"({"ws_broadcast_enabled":true})");
  auto client = TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->read_text(), kEmptyList);
  // The second read discards the strategy_info message that follows the table list.
  client->read_text();

  // On while running: nothing but the log line, the client stays.
  {
    sorn_test::LogCapture logs("info");
    // Enabling again while running, with the same port, only logs. The server is not restarted,
    // and the broadcast below still reaches the old client.
    h.set_options(R"({"ws_broadcast_enabled":true,"ws_broadcast_port":)" + std::to_string(port) + "}");
    EXPECT_EQ(logs.messages(kTarget), (Texts{"[Evo] WebSocket broadcast enabled: true",
                                             "[Evo] WebSocket broadcast port updated to: " + std::to_string(port)}));
    h.evo().broadcast_server()->broadcast(std::string("still here"));
    EXPECT_EQ(client->read_text(), "still here");
  }

  h.set_options(R"({"ws_broadcast_enabled":false})");
  EXPECT_FALSE(h.evo().broadcast_server()->is_running());
  // Disabling stops the server and closes the connections it holds.
  EXPECT_TRUE(client->read_until_closed());
  EXPECT_TRUE(broadcast_test::connection_refused(port));

  sorn_test::LogCapture logs("warn");
  h.set_options(R"({"ws_broadcast_enabled":true})");
  // The bet handler can be started only once, so enabling again just warns. The server itself
  // still starts on the same port.
  EXPECT_EQ(logs.messages(kTarget), Texts{"[Evo] bet_receiver already taken or unavailable"});
  EXPECT_TRUE(TestClient::connect_when_listening(port));

  // Releasing the strategy closes the server and frees its port.
  h.runtime().block_on(h.evo().stop());
  EXPECT_FALSE(h.evo().broadcast_server()->is_running());
  EXPECT_TRUE(broadcast_test::connection_refused(port));
}

// The bet handler starts all the same and answers with the missing piece.
TEST(EvoOptions, AMissingHandleIsReportedWhenTheBetHandlerStarts) {
  struct Case {
    bool cdp, sockets;
    Texts warnings;
  } cases[] = {
      {false, true, {"[Evo] cdp_manager not injected"}},
      {true, false, {"[Evo] ws_instance_manager not injected"}},
      {true, true, {}},
  };
  for (const auto& c : cases) {
    EvoHarness h({.broadcast = false});
    // Each case sets any handle before enabling, so the bet handler sees it when it starts.
    if (c.cdp) h.evo().set_cdp_manager(sorn_lib::cdp::make_cdp_manager_slot(h.runtime().executor()));
    if (c.sockets)
      h.evo().set_ws_instance_manager(
          std::make_shared<sorn_lib::analyzer::websocket::WsInstanceManager>(h.runtime().executor()));
    // The log capture starts after setup, so only warnings raised by enabling are counted.
    sorn_test::LogCapture logs("warn");
    h.set_options(R"({"ws_broadcast_port":)" + std::to_string(broadcast_test::free_port()) + "}");
    h.set_options(R"({"ws_broadcast_enabled":true})");
    EXPECT_EQ(logs.messages(kTarget), c.warnings);
  }
}

TEST(EvoOptions, StrategyInfoNamesTheConfiguredUser) {
  struct Case {
    std::optional<sorn_lib::analyzer::strategy::UserProfile> profile;
    std::string info;
  } cases[] = {
      {sorn_lib::analyzer::strategy::UserProfile{"u-7", boost::json::object{{"master", true}}},
       R"({"strategy":"evo","stype":"strategy_info","tags":{"master":true},"user_id":"u-7"})"},
      {sorn_lib::analyzer::strategy::UserProfile{"u-8", "not an object"},
       R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":"u-8"})"},
      {std::nullopt, R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})"},
  };
  for (const auto& c : cases) {
    EvoHarness h({.broadcast = false});
    // The profile is shared behind a RwLock that holds an optional, and nullopt stands for no
    // user.
    h.evo().set_user_info(std::make_shared<sorn::async::RwLock<std::optional<sorn_lib::analyzer::strategy::UserProfile>>>(
        h.runtime().executor(), c.profile));
    const auto port = broadcast_test::free_port();
    h.set_options(R"({"ws_broadcast_port":)" + std::to_string(port) + "}");
    h.set_options(R"({"ws_broadcast_enabled":true})");
    auto client = TestClient::connect_when_listening(port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->read_text(), kEmptyList);
    // strategy_info is the second message a newly connected client receives.
    EXPECT_EQ(client->read_text(), c.info);
  }
}

}  // namespace
}  // namespace evo_test
