// Broadcasting is on from construction; the server follows the options, and
// the strategy information is published only for a profile that is there.
#include "prog_harness.hpp"

#include "sorn/src/analyzer/strategy/user_profile.hpp"

#include "common/async/rw_lock.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace prog_test {
namespace {

using broadcast_test::TestClient;
using sorn_lib::analyzer::strategy::UserProfile;

// Splices the port in unquoted so it arrives as a JSON integer; for example, 9002 gives
// {"ws_broadcast_port":9002}.
std::string port_map(std::uint16_t port) { return R"({"ws_broadcast_port":)" + std::to_string(port) + "}"; }

TEST(ProgOptions, BroadcastingIsOnAtConstructionAndAPortAloneStartsTheServer) {
  // With broadcast off in the harness, the options already report broadcasting as enabled, but no
  // server runs until a port arrives.
  ProgHarness h({.broadcast = false});
  EXPECT_EQ(h.prog().get_options().at("ws_broadcast_enabled"), true);
  EXPECT_FALSE(h.prog().broadcast_server()->is_running());

  sorn_test::LogCapture logs("info");
  const auto port = broadcast_test::free_port();
  h.set_options(port_map(port));
  EXPECT_TRUE(h.prog().broadcast_server()->is_running());
  // connect_when_listening waits until the server accepts. The first frame any new client reads is
  // the empty table list given to the harness.
  auto client = TestClient::connect_when_listening(port);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->read_text(), kEmptyList);
  EXPECT_EQ(logs.messages(kTarget), Texts{"[Prog] WebSocket broadcast port updated to: " + std::to_string(port)});
}

TEST(ProgOptions, EnablingWithANewPortStartsOnTheOldOneThenMoves) {
  ProgHarness h({.broadcast = false});
  const auto first = broadcast_test::free_port();
  const auto second = broadcast_test::free_port();
  // Turning broadcasting off first means the port that follows only records a value and starts no
  // server.
  h.set_options(R"({"ws_broadcast_enabled":false})");
  h.set_options(port_map(first));
  EXPECT_FALSE(h.prog().broadcast_server()->is_running()) << "a port while off starts nothing";

  sorn_test::LogCapture logs("info");
  // Both keys come in one object. The log shows the enabled key handled before the port, even
  // though the port is written first.
  h.set_options(R"({"ws_broadcast_port":)" + std::to_string(second) + R"(,"ws_broadcast_enabled":true})");
  // After the move, nothing is left listening on the first port.
  EXPECT_TRUE(broadcast_test::connection_refused(first));
  auto client = TestClient::connect_when_listening(second);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->read_text(), kEmptyList);
  EXPECT_EQ(logs.messages(kTarget), (Texts{"[Prog] WebSocket broadcast enabled: true",
                                           "[Prog] WebSocket broadcast port updated to: " + std::to_string(second)}));

  // On while running: only the log line; the same port: no restart.
  {
    // A separate capture in this scope counts only the lines from these two calls.
    sorn_test::LogCapture again("info");
    h.set_options(R"({"ws_broadcast_enabled":true})");
    h.set_options(port_map(second));
    EXPECT_EQ(again.messages(kTarget), (Texts{"[Prog] WebSocket broadcast enabled: true",
                                              "[Prog] WebSocket broadcast port updated to: " + std::to_string(second)}));
    // The same client still receives a broadcast, so neither call dropped its connection.
    h.prog().broadcast_server()->broadcast(std::string("still here"));
    EXPECT_EQ(client->read_text(), "still here");
  }

  // Turning broadcasting off closes the open client and stops listening on the port.
  h.set_options(R"({"ws_broadcast_enabled":false})");
  EXPECT_TRUE(client->read_until_closed());
  EXPECT_TRUE(broadcast_test::connection_refused(second));
}

// Port 80 and port 70000 are out of range, "9002" is a text, and the last three maps carry no port
// at all; none of them logs at info.
TEST(ProgOptions, PortsOutsideTheRangeOrOfAnotherTypeAreSkippedSilently) {
  ProgHarness h({.broadcast = false});
  h.set_options(R"({"ws_broadcast_enabled":false})");
  sorn_test::LogCapture logs("info");
  for (auto map : {R"({"ws_broadcast_port":80})", R"({"ws_broadcast_port":70000})", R"({"ws_broadcast_port":"9002"})",
                   R"({})", R"({"unknown":1})", R"({"shoe_display_type":"BigRoad"})"})
    h.set_options(map);
  EXPECT_TRUE(logs.messages(kTarget).empty());
  // A fractional port is kept as its integer part, so 9002.7 reads back as 9002. A text option is
  // kept as given.
  h.set_options(R"({"ws_broadcast_port":9002.7,"automation_concurrency":"skip"})");
  EXPECT_EQ(h.prog().get_options().at("ws_broadcast_port"), 9002);
  EXPECT_EQ(h.prog().get_options().at("automation_concurrency"), "skip");
}

// Only a profile that is there is published; it greets every new client.
TEST(ProgOptions, StrategyInfoIsStoredOnlyWithAProfile) {
  using Slot = sorn::async::RwLock<std::optional<UserProfile>>;
  // slot says whether a profile lock is installed, profile is its content, info is the frame
  // expected after the table list, and warnings are the expected warn lines.
  struct Case {
    bool slot;
    std::optional<UserProfile> profile;
    std::optional<std::string> info;
    Texts warnings;
  } cases[] = {
      {true, UserProfile{"u-7", boost::json::object{{"master", true}}},
       R"({"strategy":"prog","stype":"strategy_info","tags":{"master":true},"user_id":"u-7"})", {}},
      {true, UserProfile{"u-8", "plain"}, R"({"strategy":"prog","stype":"strategy_info","tags":"plain","user_id":"u-8"})",
       {}},
      {true, std::nullopt, std::nullopt, {"[Prog] No user profile set, strategy_info not published"}},
      {false, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // A fresh harness per case, so no profile or server carries over from the previous case.
    ProgHarness h({.broadcast = false});
    if (c.slot) h.prog().set_user_info(std::make_shared<Slot>(h.runtime().executor(), c.profile));
    const auto port = broadcast_test::free_port();
    h.set_options(R"({"ws_broadcast_enabled":false})");
    // The port is set while broadcasting is off, so the enabling call below is the one that starts
    // the server and publishes.
    h.set_options(port_map(port));
    sorn_test::LogCapture logs("warn");
    h.set_options(R"({"ws_broadcast_enabled":true})");
    EXPECT_EQ(logs.messages(kTarget), c.warnings);
    auto client = TestClient::connect_when_listening(port);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->read_text(), kEmptyList);
    // When info is expected it is queued ahead of this broadcast, so the client reads it first;
    // otherwise it reads "mark".
    h.prog().broadcast_server()->broadcast(std::string("mark"));
    EXPECT_EQ(client->read_text(), c.info.value_or("mark"));
  }
}

// With one runtime thread and a write guard held on the slot, set_options still returns, and no
// log line mentions strategy_info.
TEST(ProgOptions, AProfileBeingReplacedIsSkippedWithoutWaiting) {
  sorn::async::Runtime runtime(1);
  auto slot = std::make_shared<sorn::async::RwLock<std::optional<UserProfile>>>(runtime.executor(),
                                                                                 UserProfile{"u", {}});
  sorn_lib::prog::ProgStrategy prog(runtime.executor());
  prog.set_user_info(slot);
  // The guard stays alive until the end of the test, so the profile stays locked throughout.
  auto writer = slot->try_write();
  ASSERT_TRUE(writer);
  sorn_test::LogCapture logs("info");
  prog.set_options(boost::json::object{{"ws_broadcast_port", broadcast_test::free_port()}});
  for (const auto& line : logs.messages(kTarget)) EXPECT_EQ(line.find("strategy_info"), std::string::npos) << line;
}

// Destroying the strategy at the end of the scope closes its server, so the port then refuses
// connections.
TEST(ProgOptions, ReleasingTheStrategyStopsItsServer) {
  sorn::async::Runtime runtime(1);
  const auto port = broadcast_test::free_port();
  {
    sorn_lib::prog::ProgStrategy prog(runtime.executor());
    prog.set_options(boost::json::object{{"ws_broadcast_port", port}});
    ASSERT_TRUE(TestClient::connect_when_listening(port));
  }
  EXPECT_TRUE(broadcast_test::connection_refused(port));
}

}  // namespace
}  // namespace prog_test
