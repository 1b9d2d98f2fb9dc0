// The real `sorn_ruvu` under a private Xvfb: its window, a page command that
// answers, and a close that runs to exit code 0.
#include "common/shell/testing/program_window.hpp"

#include <gtest/gtest.h>

#include <filesystem>

TEST(SornRuvuWindow, OpensItsPageAnswersAndClosesWithExitCodeZero) {
  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  auto run = sorn::shell::testing::run_program_window({
      .program = SORN_BINARY_DIR "/sorn_ruvu/sorn_ruvu",
      .title = "sorn_ruvu",
      .ready_line = "page ready: is_sample_mode -> false",
      .screenshot_path = SORN_BINARY_DIR "/test-artifacts/sorn_ruvu-window.ppm",
      .env = {{"SAMPLE", std::nullopt}},
  });
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.width, 1400);
  EXPECT_EQ(run.height, 900);
  EXPECT_TRUE(run.ready) << run.err;
  EXPECT_FALSE(run.uniform) << "the window shows one flat colour";
  EXPECT_EQ(run.exit_code, 0) << run.err;
}
