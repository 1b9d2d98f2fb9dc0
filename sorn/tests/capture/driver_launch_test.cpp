// launch_chrome, get_connection_status and close_chrome through sorn-driver
// with the real Chromium: JSON lines in through a FIFO, answers and events
// read back from the driver's output.
#include "capture_support.hpp"
#include "chromium_processes.hpp"
#include "fixtures/fake_game_site.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace {

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;

// The driver's output lines, read again on every look.
std::vector<boost::json::object> output_lines(const std::string& path) {
  // Reads the whole file again on each call, so lines the driver appended since the last call are
  // included.
  std::vector<boost::json::object> out;
  std::istringstream in(testing_::read_file(path));
  for (std::string line; std::getline(in, line);) {
    // The error_code overload makes a half-written last line, or any non-JSON line, get skipped
    // instead of throwing.
    boost::system::error_code ec;
    auto value = boost::json::parse(line, ec);
    if (!ec && value.is_object()) out.push_back(value.as_object());
  }
  return out;
}

// The first line that `pick` accepts, waiting up to `limit`.
template <class Pick>
std::optional<boost::json::object> wait_for_line(const std::string& path, Pick pick, std::chrono::milliseconds limit) {
  // Polls every 50 ms. The file is always read at least once, even when the limit is zero.
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const auto& line : output_lines(path))
      if (pick(line)) return line;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

// Replies carry the request's id, while events carry an "event" key instead, so matching on id
// picks out the answer to one command.
std::optional<boost::json::object> answer(const std::string& path, std::int64_t id, std::chrono::milliseconds limit) {
  return wait_for_line(path, [id](const auto& line) { return line.contains("id") && line.at("id") == id; }, limit);
}

using capture_test::RealChrome;

TEST_F(RealChrome, DriverLaunchBindsThePageSocketAndCloseLeavesNoChromium) {
  // Serves the lobby page whose game page opens the main socket that the test waits for below.
  sorn_test::FakeGameSite site({{R"({"type":"plain"})"}});
  const std::string dir = testing_::make_temp_dir("capture-driver-");
  const std::string input = dir + "/in";
  const std::string output = dir + "/out";
  // A FIFO as the driver's stdin lets the test send commands one at a time while the driver runs.
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);

  testing_::ProcessOptions options;
  options.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
  // XDG_DATA_HOME inside the temp dir ties the driver's data to this test;
  // wait_until_no_chromium_with(dir) later looks for Chromium processes by that dir.
  options.env = {{"XDG_DATA_HOME", dir}, {"CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless"}};
  options.stdin_path = input;
  options.stdout_path = output;
  options.stderr_path = dir + "/err";
  // Read-write, before the start: the driver's open of its input then finds a
  // writer at once (the spawn waits for that open).
  const int fd = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto driver = testing_::ChildProcess::spawn(options);
  ASSERT_TRUE(driver.ok()) << driver.error();
  // An ASSERT inside the lambda only returns from the lambda, so a short write fails the test but
  // does not stop it.
  auto send = [fd](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };

  // Before any launch, the driver reports no connection and a null port.
  send(R"({"id":1,"cmd":"get_connection_status","args":{}})");
  auto before = answer(output, 1, 20s);
  ASSERT_TRUE(before);
  EXPECT_EQ(boost::json::serialize(before->at("ok")), R"({"connected":false,"cdp_port":null})");

  send(R"({"id":2,"cmd":"launch_chrome","args":{"url":")" + site.lobby_url() + R"("}})");
  auto launched = answer(output, 2, 60s);
  ASSERT_TRUE(launched) << testing_::read_file(dir + "/err");
  ASSERT_TRUE(launched->contains("ok")) << boost::json::serialize(*launched);
  // The port is read from the reply itself, because the expected reply text embeds it.
  const auto port = launched->at("ok").at("cdp_port").as_int64();
  EXPECT_EQ(boost::json::serialize(launched->at("ok")),
            R"({"success":true,"cdp_port":)" + std::to_string(port) + R"(,"message":"Chrome이 포트 )" +
                std::to_string(port) + R"(에서 실행되었습니다."})");
  // The driver writes the reply in declared order: check the raw line too.
  EXPECT_NE(testing_::read_file(output).find(R"({"id":2,"ok":{"success":true,"cdp_port":)"), std::string::npos);

  send(R"({"id":3,"cmd":"get_connection_status","args":{}})");
  auto after = answer(output, 3, 20s);
  ASSERT_TRUE(after);
  EXPECT_EQ(boost::json::serialize(after->at("ok")), R"({"connected":true,"cdp_port":)" + std::to_string(port) + "}");

  // The game page's main socket, served on the fake site's own port.
  const std::string main_url = "ws://127.0.0.1:" + std::to_string(site.port()) + "/game/multiwidget/?sock=main";
  // A ws:registry_updated event for this URL shows the driver found and registered the page's
  // socket.
  auto bound = wait_for_line(
      output,
      [&](const auto& line) {
        return line.contains("event") && line.at("event") == "ws:registry_updated" &&
               line.at("payload").at("url") == boost::json::string(main_url);
      },
      30s);
  ASSERT_TRUE(bound) << testing_::read_file(output);

  send(R"({"id":4,"cmd":"close_chrome","args":{}})");
  auto closed = answer(output, 4, 30s);
  ASSERT_TRUE(closed);
  // close_chrome answers with a null ok value.
  EXPECT_TRUE(closed->at("ok").is_null());
  // After the close, no Chromium process tied to the temp dir may remain once 5 s have passed.
  EXPECT_TRUE(capture_test::wait_until_no_chromium_with(dir, 5s));

  ::close(fd);
  // With the test's descriptor closed, the driver's input reaches its end, and the driver is
  // expected to exit with status 0 within 30 s.
  EXPECT_EQ(driver->wait_for(30s), 0);
}

}  // namespace
