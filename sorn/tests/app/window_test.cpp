// The real `sorn` under a private Xvfb: its window, a page command that
// answers, and a close that runs to exit code 0; then a user's keys alone
// setting the launch URL and theme and launching Chrome on the fake site.
#include "common/shell/testing/program_window.hpp"
#include "fixtures/fake_game_site.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;

namespace {

std::string artifact(const std::string& name) {
  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  return SORN_BINARY_DIR "/test-artifacts/" + name;
}

// Processes whose command line mentions `text` (Chromium carries its URL).
int processes_mentioning(const std::string& text) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace

// Without XDG_DATA_HOME and HOME the program still opens its window (its
// data then lives in the working directory).
TEST(SornWindow, OpensItsPageAnswersAndClosesWithExitCodeZero) {
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
  struct Case {
    std::string name;
    Env env;
  } cases[] = {
      {"sorn-window", {}},
      {"sorn-window-no-home", {{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}}},
  };
  for (const auto& c : cases) {
    auto run = testing_::run_program_window({
        .program = SORN_BINARY_DIR "/sorn/sorn",
        .title = "Sorn",
        .ready_line = "page ready: ",
        .screenshot_path = artifact(c.name + ".ppm"),
        .env = c.env,
    });
    EXPECT_EQ(run.failure, "") << c.name;
    EXPECT_EQ(run.width, 1200) << c.name;
    EXPECT_EQ(run.height, 760) << c.name;
    EXPECT_TRUE(run.ready) << c.name << " " << run.err;
    EXPECT_FALSE(run.uniform) << c.name << ": the window shows one flat colour";
    EXPECT_EQ(run.exit_code, 0) << c.name << " " << run.err;
  }
}

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, KeysAloneSetTheLaunchUrlAndThemeAndLaunchChrome) {
  sorn_test::FakeGameSite site;
  const std::string home = testing_::make_temp_dir("sorn-window-keys-");
  // The signal broadcast stays off in this data folder: the window must not
  // bind the shared broadcast port.
  testing_::ProcessOptions driver;
  driver.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
  driver.env = {{"XDG_DATA_HOME", home + "/data"}, {"TMPDIR", home}};
  auto stored = testing_::run_to_end(
      driver,
      "{\"id\":1,\"cmd\":\"set_parse_strategy\",\"args\":{\"strategyId\":\"prog\"}}\n"
      "{\"id\":2,\"cmd\":\"set_strategy_options\",\"args\":{\"options\":{\"ws_broadcast_enabled\":false}}}\n",
      60s);
  ASSERT_TRUE(stored) << stored.error();
  ASSERT_NE(stored->out.find("{\"id\":2,\"ok\":null}"), std::string::npos) << stored->out << stored->err;

  const std::vector<std::pair<std::string, std::optional<std::string>>> env = {
      {"CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless"}, {"TMPDIR", home}};
  bool socket_seen = false;
  auto run = testing_::run_program_window({
      .program = SORN_BINARY_DIR "/sorn/sorn",
      .title = "Sorn",
      .ready_line = "page ready: ",
      .screenshot_path = artifact("sorn-window-keys.ppm"),
      .env = env,
      .steps =
          [&](testing_::WindowSteps& w) -> std::string {
            auto& x = w.display;
            if (!x.key("ctrl+comma")) return "no ctrl+comma";
            std::this_thread::sleep_for(500ms);
            // The URL field has the focus: replace its text.
            if (!x.key("ctrl+a") || !x.type_text(site.lobby_url())) return "typing the URL failed";
            // Start strategy, then Theme: type-ahead picks "Dark".
            if (!x.key("Tab") || !x.key("Tab") || !x.type_text("D")) return "choosing the theme failed";
            // Cancel, Save.
            if (!x.key("Tab") || !x.key("Tab") || !x.key("Return")) return "saving failed";
            std::this_thread::sleep_for(500ms);
            // The first control of the page: "Launch Chrome".
            if (!x.key("Tab") || !x.key("Return")) return "launching failed";
            for (int i = 0; i < 600 && !socket_seen; ++i) {
              socket_seen = !site.socket_paths().empty();
              std::this_thread::sleep_for(100ms);
            }
            return socket_seen ? "" : "the site saw no socket";
          },
      .home = home,
  });
  EXPECT_EQ(run.failure, "") << run.err;
  EXPECT_TRUE(run.ready) << run.err;
  EXPECT_TRUE(socket_seen);
  EXPECT_FALSE(run.uniform);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(processes_mentioning(site.lobby_url()), 0) << "Chromium outlived the window";

  // The theme chosen by keys is back on the next start.
  auto again = testing_::run_program_window({
      .program = SORN_BINARY_DIR "/sorn/sorn",
      .title = "Sorn",
      .ready_line = "[native-bridge] initialized: theme \"dark\", dark true",
      .screenshot_path = artifact("sorn-window-dark.ppm"),
      .env = env,
      .home = home,
  });
  EXPECT_EQ(again.failure, "");
  EXPECT_TRUE(again.ready) << again.err;
  EXPECT_EQ(again.exit_code, 0) << again.err;
}
