// Chrome killed while frames flow: the bridge keeps running, its signal
// clients stay connected, the connection status turns to disconnected by
// itself, and a new launch works on the same profile.
#include "fixtures/driver_session.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/ws_test_client.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace std::chrono_literals;
using broadcast_test::TestClient;

// A lobby with one table, then, once, a balance frame every 50 ms for 30 s
// after the page subscribed: base + 1, base + 2, ...
sorn_test::FakeGameSite::Options flowing_site(int base) {
  sorn_test::FakeGameSite::Options site;
  site.frames = {R"({"type":"widget.availableTables","args":{"availableTables":[)"
                 R"({"tableId":"tbl1","tableName":"Speed Baccarat 1","vtId":"vt1"}]}})"};
  site.reply_trigger = "widget.subscribeTable";
  for (int i = 1; i <= 600; ++i)
    site.after_reply.push_back({50ms, R"({"type":"balanceUpdated","args":{"balance":)" + std::to_string(base + i) + "}}"});
  return site;
}

// The process group of the Chromium that serves DevTools on `port` with its
// profile below `session_dir` (never another program's browser): its leader
// is the browser process itself (the wrapper execs).
pid_t chromium_group(std::uint16_t port, const std::string& session_dir) {
  const std::string flag = "--remote-debugging-port=" + std::to_string(port);
  const std::string profile = "--user-data-dir=" + session_dir + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const pid_t pid = std::stoi(name);
    if (cmdline.find(flag) != std::string::npos && cmdline.find(profile) != std::string::npos &&
        ::getpgid(pid) == pid)
      return pid;
  }
  return 0;
}

// Reads signal texts until one starts with `prefix`. A read that runs out
// of time closes the client, so each read may take all the time left.
bool saw_text(TestClient& client, std::string_view prefix, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    auto text = client.read_text(left);
    if (!text) return false;
    if (text->starts_with(prefix)) return true;
  }
}

std::uint16_t launched_port(const std::string& answer) {
  boost::system::error_code ec;
  auto line = boost::json::parse(answer, ec);
  if (ec || !line.is_object() || !line.as_object().contains("ok")) return 0;
  return static_cast<std::uint16_t>(line.at("ok").at("cdp_port").as_int64());
}

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, AKilledBrowserLeavesTheBridgeServingAndReadyToLaunchAgain) {
  sorn_test::FakeGameSite site(flowing_site(0));
  sorn_test::DriverSession driver(
      "sorn_lib::analyzer::strategy::evo=info,sorn_lib::infrastructure=info,sorn_lib::cdp::event_loop=warn");
  const auto port = broadcast_test::free_port();
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
  driver.call("set_strategy_options", R"({"options":{"ws_broadcast_port":)" + std::to_string(port) + "}}");
  driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":true}})");
  auto client = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(client) << driver.errors();

  const auto first = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  const auto cdp_port = launched_port(first);
  ASSERT_NE(cdp_port, 0) << first << driver.errors();
  ASSERT_TRUE(saw_text(*client, R"({"balance":)", 30s)) << "no frames flowed\n" << driver.errors();

  const pid_t group = chromium_group(cdp_port, driver.dir());
  ASSERT_GT(group, 0);
  ASSERT_EQ(::kill(-group, SIGKILL), 0);

  // The socket's end is seen at once; the status must follow within 2 s.
  const auto killed_at = std::chrono::steady_clock::now();
  std::string status;
  while (std::chrono::steady_clock::now() - killed_at < 2s) {
    status = driver.call("get_connection_status", "{}");
    if (status.find(R"("connected":false,"cdp_port":null)") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(status.find(R"("connected":false,"cdp_port":null)"), std::string::npos) << status;
  for (int i = 0; i < 100 && driver.errors().find("Browser connection lost") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(driver.errors().find("[EventLoop] Browser connection lost; connection state cleared"), std::string::npos)
      << driver.errors();

  // A new launch on the same profile, on a fresh site whose balances tell
  // its frames from those before; they reach the client the signal server
  // kept all along.
  sorn_test::FakeGameSite again(flowing_site(7000000));
  const auto second = driver.call("launch_chrome", R"({"url":")" + again.lobby_url() + R"("})");
  ASSERT_NE(launched_port(second), 0) << second << driver.errors();
  const auto connected = driver.call("get_connection_status", "{}");
  EXPECT_NE(connected.find(R"("connected":true)"), std::string::npos) << connected;
  EXPECT_TRUE(saw_text(*client, R"({"balance":7000)", 30s)) << "no frames after the new launch\n" << driver.errors();

  EXPECT_NE(driver.call("close_chrome", "{}").find(R"("ok":null)"), std::string::npos);
  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

}  // namespace
