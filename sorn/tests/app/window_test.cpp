// The real `sorn` under a private Xvfb: its window, a page command that
// answers, and a close that runs to exit code 0.
#include "common/shell/testing/program_window.hpp"

#include <gtest/gtest.h>

#include <filesystem>

TEST(SornWindow, OpensItsPageAnswersAndClosesWithExitCodeZero) {
  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  auto run = sorn::shell::testing::run_program_window({
      .program = SORN_BINARY_DIR "/sorn/sorn",
      .title = "Sorn",
      .ready_line = "page ready: get_app_version -> 0.2.0",
      .screenshot_path = SORN_BINARY_DIR "/test-artifacts/sorn-window.ppm",
      .env = {},
  });
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.width, 1200);
  EXPECT_EQ(run.height, 760);
  EXPECT_TRUE(run.ready) << run.err;
  EXPECT_FALSE(run.uniform) << "the window shows one flat colour";
  EXPECT_EQ(run.exit_code, 0) << run.err;
}
