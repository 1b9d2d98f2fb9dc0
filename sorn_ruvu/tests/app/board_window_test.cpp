// The real board window under a private Xvfb against a loopback signal
// server: keys press "접속", the recorded stream fills the board, and the
// server's close is reported.
#include "common/shell/testing/child_process.hpp"
#include "common/shell/testing/program_window.hpp"
#include "fixtures/loopback_ws_server.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The frame texts of a recording of driver event lines.
std::vector<std::string> recorded_frames(const std::string& path) {
  std::vector<std::string> frames;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.empty()) continue;
    frames.emplace_back(boost::json::parse(line).at("payload").as_string());
  }
  return frames;
}

TEST(SornRuvuWindow, KeysConnectToTheSignalServerAndTheBoardFollowsItsStream) {
  auto frames = recorded_frames(SORN_FIXTURES_DIR "/../../frontend/tests/pages/recordings/evo-fake-site.jsonl");
  ASSERT_FALSE(frames.empty());
  board_test::LoopbackWsServer server;

  std::string home = sorn::shell::testing::make_temp_dir("sorn-ruvu-board-window-");
  std::filesystem::create_directories(home + "/data/com.sorn-ruvu.app");
  std::ofstream(home + "/data/com.sorn-ruvu.app/settings.json")
      << R"({"ws_port":)" << server.port()
      << R"(,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
      << R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})";

  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  auto run = sorn::shell::testing::run_program_window({
      .program = SORN_BINARY_DIR "/sorn_ruvu/sorn_ruvu",
      .title = "sorn_ruvu",
      .ready_line = "page ready: is_sample_mode -> false",
      .screenshot_path = SORN_BINARY_DIR "/test-artifacts/sorn_ruvu-board-window.ppm",
      // No Secret Service: the pattern service stays unset and quick.
      .env = {{"SAMPLE", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}},
      .steps =
          [&](sorn::shell::testing::WindowSteps& steps) -> std::string {
            // The first focusable element of the page is the connect button.
            if (!steps.display.key("Tab") || !steps.display.key("Return")) return "keys could not be sent";
            if (!server.wait_sessions(1, std::chrono::seconds(15))) return "the board did not connect";
            if (!steps.wait_for_stderr("[ws] 접속 성공")) return "no connect line";
            for (const auto& frame : frames) server.send_text(frame);
            if (!steps.wait_for_stderr("[table_list] 1개 테이블 수신")) return "the table list did not arrive";
            if (!steps.wait_for_stderr("[strategy_info] user=, strategy=evo")) return "no strategy line";
            server.close_newest();
            if (!steps.wait_for_stderr("[ws] 서버 연결 종료")) return "the close was not reported";
            return "";
          },
      .home = home,
  });
  EXPECT_EQ(run.failure, "") << run.err;
  EXPECT_TRUE(run.ready) << run.err;
  EXPECT_EQ(run.err.find("[ERROR]"), std::string::npos) << run.err;
  EXPECT_FALSE(run.uniform) << "the window shows one flat colour";
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

// Sample mode in the real window: the screenshot (twelve cards, the pick
// section, the balances) is kept for review by eye.
TEST(SornRuvuWindow, SampleModeFillsTheBoard) {
  std::filesystem::create_directories(SORN_BINARY_DIR "/test-artifacts");
  auto run = sorn::shell::testing::run_program_window({
      .program = SORN_BINARY_DIR "/sorn_ruvu/sorn_ruvu",
      .title = "sorn_ruvu",
      .ready_line = "page ready: is_sample_mode -> true",
      .screenshot_path = SORN_BINARY_DIR "/test-artifacts/sorn_ruvu-sample-window.ppm",
      .env = {{"SAMPLE", "1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}},
      .steps =
          [&](sorn::shell::testing::WindowSteps& steps) -> std::string {
            if (!steps.wait_for_stderr("[sample] 샘플 데이터 12개 테이블 로드 완료")) return "no table line";
            if (!steps.wait_for_stderr("[sample] 샘플 패턴 10개 + 패턴 픽 2개 방 로드 완료")) return "no pattern line";
            // The rest of the sample loads without a line of its own, and the
            // board renders it a frame later: the capture must not show the
            // board half loaded.
            if (!sorn::shell::testing::wait_for_repaint(steps, std::chrono::seconds(20)))
              return "the window did not repaint after the sample loaded";
            return "";
          },
  });
  EXPECT_EQ(run.failure, "") << run.err;
  EXPECT_TRUE(run.ready) << run.err;
  EXPECT_EQ(run.err.find("[ERROR]"), std::string::npos) << run.err;
  EXPECT_FALSE(run.uniform) << "the window shows one flat colour";
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

}  // namespace
