// The whole capture with the real headless Chromium: launch_chrome on the
// fake game site, the page's sockets bound and their frames (plain and
// gzip-packed) parsed, the frame the page sends, the HTTP body, then
// close_chrome leaves no Chromium of that profile behind.
#include "capture_support.hpp"
#include "chromium_processes.hpp"
#include "fixtures/fake_game_site.hpp"
#include "sorn/src/app/app_state.hpp"
#include "sorn/src/presentation/commands/connection_commands.hpp"
#include "sorn/src/presentation/commands/launch_command.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace capture_test;
using namespace sorn_lib::presentation::commands;
using ::testing::Contains;
using ::testing::HasSubstr;

// Matches whole journal lines exactly; a substring does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST_F(RealChrome, FramesOfTheRealPageReachTheStrategyAndComeBack) {
  const std::string plain = R"({"type":"plain","n":1})";
  const std::string packed = R"({"type":"packed","n":2})";
  // Each socket gets two frames: the plain JSON and the second one gzip-compressed then
  // base64-encoded. The wanted lines show the packed one reaching the strategy decoded.
  sorn_test::FakeGameSite site({{plain, sorn_test::FakeGameSite::gzip_base64(packed)}});
  // A fresh folder per run puts the Chromium profile under a unique path, which the final process
  // scan looks for in command lines.
  const std::string data_home = sorn::shell::testing::make_temp_dir("capture-chromium-");
  ::setenv("CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless", 1);
  ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);

  auto state = sorn_lib::app::app_state_new(runtime.executor());
  // Replaces the app's strategy manager with the recording one before the launch, so every parse
  // call lands in the journal.
  run([](auto s, std::shared_ptr<Journal> j) -> asio::awaitable<void> {
    *(co_await s->strategy_manager->write()) = strategy::StrategyManager(recording_factory(j));
  }(state, journal));

  auto launched = run(launch_and_connect(events, state, site.lobby_url()));
  ASSERT_TRUE(launched.ok()) << launched.error();
  ASSERT_TRUE(launched->cdp_port);
  const std::uint16_t port = *launched->cdp_port;
  EXPECT_EQ(boost::json::serialize(launched->to_json()),
            R"({"success":true,"cdp_port":)" + std::to_string(port) + R"(,"message":"Chrome이 포트 )" +
                std::to_string(port) + R"(에서 실행되었습니다."})");

  // Both socket paths contain "/game", so both match the recording strategy's WebSocket filter.
  // The balance URL matches its HTTP filter.
  const std::string main_url = "ws://127.0.0.1:" + std::to_string(site.port()) + "/game/multiwidget/?sock=main";
  const std::string frame_url = "ws://127.0.0.1:" + std::to_string(site.port()) + "/game?sock=frame";
  const std::string balance_url = "http://127.0.0.1:" + std::to_string(site.port()) + "/api/wallet/balance?userId=7";
  // Six lines are expected: three received frames, two sent hello frames, one for each socket, and
  // the HTTP body. The frame socket receives only the plain frame.
  const std::vector<std::string> wanted = {
      "parse_ws game " + main_url + " json " + plain,
      "parse_ws game " + main_url + " json " + packed,
      "parse_ws_sent game " + main_url + R"( json {"type":"hello","from":"__mainSocket"})",
      "parse_http balance " + balance_url + R"( json {"balance":1000,"currency":"KRW"})",
      "parse_ws game " + frame_url + " json " + plain,
      "parse_ws_sent game " + frame_url + R"( json {"type":"hello","from":"__frameSocket"})",
  };
  auto all_seen = [&] {
    const auto lines = journal->lines();
    return std::all_of(wanted.begin(), wanted.end(), [&](const auto& w) { return has_line(lines, w); });
  };
  // Polls up to 600 times 50 ms apart, until the journal has every wanted line and both sockets
  // have been reported bound.
  for (int i = 0; i < 600 && !(all_seen() && events->payloads("ws:registry_updated").size() >= 2); ++i)
    std::this_thread::sleep_for(50ms);
  const auto lines = journal->lines();
  // Checking each line separately names every missing line rather than just failing once.
  for (const auto& w : wanted) EXPECT_THAT(lines, Contains(w));

  // Both sockets bound; the iframe's in its own execution context.
  const auto bound = events->payloads("ws:registry_updated");
  ASSERT_EQ(bound.size(), 2u);
  std::optional<std::string> frame_request;
  for (const auto& payload : bound) {
    const auto record = boost::json::parse(payload).as_object();
    EXPECT_EQ(record.at("pattern_name"), "default");
    // Picks the request id of the iframe's socket by its URL.
    if (record.at("url") == boost::json::string(frame_url)) frame_request = std::string(record.at("request_id").as_string());
  }
  ASSERT_TRUE(frame_request);
  auto frame_socket = run(state->ws_handler->instance_manager()->get_ws_instance(*frame_request));
  ASSERT_TRUE(frame_socket);
  EXPECT_TRUE(frame_socket->context_id);

  const auto parsed = events->payloads("parse_result");
  // At least one parse result per wanted line; repeats are allowed.
  EXPECT_GE(parsed.size(), wanted.size());
  EXPECT_THAT(parsed, Contains(HasSubstr(R"("data":{"n":2,"type":"packed"})")));
  // Five of the six wanted lines come from sockets, so at least five WebSocket results are stored.
  EXPECT_GE(run(get_ws_results(state)).as_array().size(), 5u);  // WebSocket results only
  EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))),
            R"({"connected":true,"cdp_port":)" + std::to_string(port) + "}");

  run(close_chrome(state));
  EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
  // Waits up to 5 s for every Chromium whose command line names this run's profile folder to end.
  EXPECT_TRUE(capture_test::wait_until_no_chromium_with(data_home, 5s));
  ::unsetenv("CHROME_PATH");
}

}  // namespace
