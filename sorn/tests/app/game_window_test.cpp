// The real `sorn` under a private Xvfb on the evo page: evo chosen as the
// start strategy by keys, Chrome launched on the scripted evo table, and the
// page's own console lines for the table list, the subscription and a game
// signal on standard error; the window with the table card is kept.
#include "common/shell/testing/program_window.hpp"
#include "fixtures/evo_scripted_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, EvoPageShowsTheScriptedTableAfterKeysAlone) {
  sorn_test::FakeGameSite site(sorn_test::evo_scripted_table());
  const std::string home = testing_::make_temp_dir("sorn-window-evo-");
  // evo's signal broadcast stays off in this data folder: the window must
  // not bind the shared broadcast port.
  testing_::ProcessOptions driver;
  driver.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
  driver.env = {{"XDG_DATA_HOME", home + "/data"}, {"TMPDIR", home}};
  auto stored = testing_::run_to_end(
      driver,
      "{\"id\":1,\"cmd\":\"set_parse_strategy\",\"args\":{\"strategyId\":\"evo\"}}\n"
      "{\"id\":2,\"cmd\":\"set_strategy_options\",\"args\":{\"options\":{\"ws_broadcast_enabled\":false}}}\n",
      60s);
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_NE(stored->out.find("{\"id\":2,\"ok\":null}"), std::string::npos) << stored->out << stored->err;

  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  std::string missing;
  auto run = testing_::run_program_window({
      .program = SORN_BINARY_DIR "/sorn/sorn",
      .title = "Sorn",
      .ready_line = "page ready: ",
      .screenshot_path = SORN_BINARY_DIR "/test-artifacts/sorn-window-evo.ppm",
      .env = {{"CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless"}, {"TMPDIR", home}},
      .steps =
          [&](testing_::WindowSteps& w) -> std::string {
            auto& x = w.display;
            if (!x.key("ctrl+comma")) return "no ctrl+comma";
            std::this_thread::sleep_for(500ms);
            if (!x.key("ctrl+a") || !x.type_text(site.lobby_url())) return "typing the URL failed";
            // Start strategy: type-ahead picks "Evolution Game".
            if (!x.key("Tab") || !x.type_text("E")) return "choosing the start strategy failed";
            // Theme, Cancel, Save.
            if (!x.key("Tab") || !x.key("Tab") || !x.key("Tab") || !x.key("Return")) return "saving failed";
            // The evo page opens and runs its start sequence.
            std::this_thread::sleep_for(1000ms);
            // The first control of the page: "Launch Chrome".
            if (!x.key("Tab") || !x.key("Return")) return "launching failed";
            for (const char* line : {"[Evo] -> availableTables processed: 1 tables",
                                     "[Evo] -> subscribeTable processed: 1 active / 1 total",
                                     "[Evo] OnParseResult: filter=game_signal"}) {
              if (!w.wait_for_stderr(line)) missing += std::string(line) + "\n";
            }
            // The statistic draws the road; give the last render its window.
            w.wait_for_stderr("[Evo] OnParseResult: filter=statistic");
            std::this_thread::sleep_for(500ms);
            return "";
          },
      .home = home,
  });
  EXPECT_EQ(run.failure, "") << run.err;
  EXPECT_TRUE(run.ready) << run.err;
  EXPECT_EQ(missing, "") << run.err;
  EXPECT_FALSE(run.uniform);
  EXPECT_EQ(run.exit_code, 0) << run.err;
}
