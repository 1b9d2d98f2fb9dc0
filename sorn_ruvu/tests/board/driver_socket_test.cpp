// The game socket end to end: the headless driver of `sorn_ruvu` against a
// loopback signal server, commands on standard input, events on standard
// output.
#include "fixtures/loopback_ws_server.hpp"
#include "board/scoped_env.hpp"
#include "common/shell/testing/child_process.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace testing_ = sorn::shell::testing;

// Waits (bounded) until the driver's output holds `line` as a whole line.
bool wait_for_line(const std::string& path, const std::string& line) {
  for (int i = 0; i < 500; ++i) {
    if (testing_::read_file(path).find(line + "\n") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string command(int id, const std::string& name, boost::json::object args = {}) {
  boost::json::object line{{"id", id}, {"cmd", name}, {"args", std::move(args)}};
  return boost::json::serialize(line) + "\n";
}

std::string event_line(const std::string& event, const std::string& text) {
  boost::json::object line{{"event", event}, {"payload", text}};
  return boost::json::serialize(line);
}

TEST(BoardDriver, GameSocketThroughTheDriver) {
  board_test::LoopbackWsServer server;
  board_test::TempDir temp;
  std::string dir = temp.path().string();
  std::string input = dir + "/input";
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);

  testing_::ProcessOptions options;
  options.argv = {SORN_BINARY_DIR "/tools/sorn_ruvu-driver/sorn_ruvu-driver"};
  options.cwd = dir;
  options.stdin_path = input;
  options.stdout_path = dir + "/out";
  options.stderr_path = dir + "/err";
  options.env = {{"XDG_DATA_HOME", dir}, {"NO_PROXY", "127.0.0.1,localhost"}, {"LOG_CONSOLE", "0"}};
  // Opened read-write first: the child's open then finds a writer and does
  // not block the spawn. Closing it is the driver's end of input.
  int writer = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  auto child = testing_::ChildProcess::spawn(options);
  ASSERT_TRUE(child.ok()) << child.error();
  auto send = [&](const std::string& text) { ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size())); };

  send(command(1, "ws_set_url", {{"url", server.url()}}));
  send(command(2, "ws_connect"));
  ASSERT_TRUE(wait_for_line(options.stdout_path, R"({"id":2,"ok":"{\"status\":\"connected\"}"})"))
      << testing_::read_file(options.stdout_path) << testing_::read_file(options.stderr_path);
  ASSERT_TRUE(server.wait_sessions(1));

  const std::string frames[] = {R"({"stype":"signal","tid":"T1","shoe":"PBP"})", "plain text", "{\"k\":\"\\u00e9\"}"};
  for (const auto& frame : frames) server.send_text(frame);
  ASSERT_TRUE(wait_for_line(options.stdout_path, event_line("tauri-on-message", frames[2])));

  send(command(3, "ws_send", {{"message", R"({"type":"bet","tid":"T1"})"}}));
  ASSERT_TRUE(server.wait_received(1));
  EXPECT_EQ(server.received()[0], R"({"type":"bet","tid":"T1"})");

  server.close_newest();
  ASSERT_TRUE(wait_for_line(options.stdout_path, event_line("tauri-on-message", R"({"stype":"ws_disconnected"})")));
  ::close(writer);
  auto code = child->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << testing_::read_file(options.stderr_path);

  // Frames arrive unchanged and in order, before the closed notice.
  std::string out = testing_::read_file(options.stdout_path);
  std::size_t at = 0;
  for (const auto& frame : frames) {
    auto found = out.find(event_line("tauri-on-message", frame), at);
    ASSERT_NE(found, std::string::npos) << frame << "\n" << out;
    at = found;
  }
  EXPECT_GT(out.find(event_line("tauri-on-message", R"({"stype":"ws_disconnected"})")), at);
  EXPECT_NE(out.find(R"({"id":3,"ok":"{\"status\":\"sent\"}"})"), std::string::npos);
}

TEST(BoardDriver, StartsWithTheSavedPortInTheGameSocketUrl) {
  board_test::TempDir temp;
  std::string dir = temp.path().string();
  std::filesystem::create_directories(dir + "/com.sorn-ruvu.app");
  std::ofstream(dir + "/com.sorn-ruvu.app/settings.json")
      << R"({"ws_port":9100,"show_top_rooms":false,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
         R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})";
  testing_::ProcessOptions options;
  options.argv = {SORN_BINARY_DIR "/tools/sorn_ruvu-driver/sorn_ruvu-driver"};
  options.cwd = dir;
  options.env = {{"XDG_DATA_HOME", dir}, {"LOG_CONSOLE", "0"}};
  auto run = testing_::run_to_end(options, command(1, "ws_get_url") + command(2, "get_settings"),
                                  std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->err;
  EXPECT_EQ(run->out,
            "{\"id\":1,\"ok\":\"ws://localhost:9100\"}\n"
            R"({"id":2,"ok":"{\"ws_port\":9100,\"show_top_rooms\":false,\"show_bottom_rooms\":true,)"
            R"(\"show_tie_pair_rooms\":true,\"show_pattern_pick_rooms\":true,\"enable_pick_alarm\":true}"})"
            "\n");
}

}  // namespace
