// End to end with the real Chromium (suite RealChrome, run alone): a click on
// the board page's "뱅크" goes through sorn_ruvu-driver, sorn's evo strategy
// and the game page's socket to the fake game site. The page runs under Node
// (tests/e2e/bet_click.mjs of the board's front end) as a child of this test.
#include "fixtures/driver_session.hpp"
#include "fixtures/evo_signals.hpp"
#include "fixtures/fake_game_site.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
namespace testing_ = sorn::shell::testing;

constexpr const char* kBoardDriver = SORN_BINARY_DIR "/tools/sorn_ruvu-driver/sorn_ruvu-driver";
constexpr const char* kBoardPage = SORN_BINARY_DIR "/sorn_ruvu/frontend-dist";
constexpr const char* kPageScript = SORN_FIXTURES_DIR "/../../../sorn_ruvu/frontend/tests/e2e/bet_click.mjs";

// One table whose bets stay open for a minute once the lobby subscribes.
sorn_test::FakeGameSite::Options open_table() {
  sorn_test::FakeGameSite::Options site;
  site.frames = {R"({"type":"widget.availableTables","args":{"availableTables":[)"
                 R"({"tableId":"tbl1","tableName":"Speed Baccarat 1","vtId":"vt1"}]}})"};
  site.reply_trigger = "widget.subscribeTable";
  site.after_reply = {
      {300ms, R"({"type":"balanceUpdated","args":{"balance":50000}})"},
      {0ms, R"({"type":"baccarat.newGame","args":{"tableId":"tbl1","gameId":"g1","gameNumber":"1-1"}})"},
      {0ms, R"({"type":"baccarat.gameState","args":{"tableId":"tbl1","gameId":"g1","dealing":"Idle",)"
            R"("betting":"BetsOpen","timeRemaining":60000,"version":1}})"},
  };
  return site;
}

// Whether a frame the site received is the chips request of `chips` for table and game.
bool is_chips_request(const std::string& frame, std::string_view chips) {
  boost::system::error_code error;
  const auto value = json::parse(frame, error);
  if (error || !value.is_object()) return false;
  const auto* args = value.as_object().if_contains("args");
  if (!args || !args->is_object()) return false;
  const auto& fields = args->as_object();
  const auto* action = fields.if_contains("action");
  return fields.contains("tableId") && fields.at("tableId") == "tbl1" && fields.contains("gameId") &&
         fields.at("gameId") == "g1" && action && json::serialize(*action) == chips;
}

TEST(RealChrome, BoardPageBankerClickReachesTheGameSite) {
  sorn_test::FakeGameSite site(open_table());
  sorn_test::DriverSession sorn_driver;
  const auto port = sorn_test::start_evo_signals(sorn_driver);
  ASSERT_NE(port, 0) << sorn_driver.errors();

  const auto dir = testing_::make_temp_dir("board-bet-click-");
  const auto out = dir + "/out.txt";
  const auto err = dir + "/err.txt";
  testing_::ProcessOptions options;
  options.argv = {SORN_NODE_PROGRAM, kPageScript, std::to_string(port), "tbl1"};
  options.env = {{"SORN_RUVU_DRIVER", kBoardDriver}, {"SORN_PAGE_DIST", kBoardPage}};
  options.stdout_path = out;
  options.stderr_path = err;
  auto page = testing_::ChildProcess::spawn(options);
  ASSERT_TRUE(page.ok()) << page.error();
  const auto page_said = [&](std::string_view line) {
    return testing_::read_file(out).find(std::string(line) + "\n") != std::string::npos;
  };

  // The game starts once the page listens: the open window is not repeated
  // to later clients.
  for (int i = 0; i < 1200 && !page_said("connected"); ++i) {
    if (auto code = page->wait_for(50ms)) FAIL() << "the page script ended early (" << *code << "):\n" << testing_::read_file(err);
  }
  ASSERT_TRUE(page_said("connected")) << testing_::read_file(err);
  const auto launched = sorn_driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << sorn_driver.errors();

  const auto code = page->wait_for(150s);
  EXPECT_EQ(code, 0) << testing_::read_file(out) << testing_::read_file(err) << sorn_driver.errors();
  const auto received = site.received();
  EXPECT_TRUE(std::any_of(received.begin(), received.end(),
                          [](const std::string& frame) {
                            return is_chips_request(frame, R"({"chips":{"Banker":1000},"name":"Chips"})");
                          }))
      << ::testing::PrintToString(received);
  EXPECT_EQ(sorn_driver.finish(), 0) << sorn_driver.errors();
  std::filesystem::remove_all(dir);
}

}  // namespace

