// The real `sorn` under a private Xvfb: its window, a page command that
// answers, and a close that runs to exit code 0.
#include "common/shell/testing/program_window.hpp"

#include <gtest/gtest.h>

#include <filesystem>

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
  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  for (const auto& c : cases) {
    auto run = sorn::shell::testing::run_program_window({
        .program = SORN_BINARY_DIR "/sorn/sorn",
        .title = "Sorn",
        .ready_line = "page ready: get_app_version -> 0.2.0",
        .screenshot_path = SORN_BINARY_DIR "/test-artifacts/" + c.name + ".ppm",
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
