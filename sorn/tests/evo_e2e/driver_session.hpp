#pragma once
// sorn-driver as a child process whose standard input stays open (a FIFO)
// until finish(), so commands can be sent one after the other.
#include "common/shell/testing/child_process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace evo_e2e {

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;

class DriverSession {
 public:
  DriverSession() : dir_(testing_::make_temp_dir("sorn-evo-e2e-")) {
    const auto fifo = dir_ + "/in";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Close-on-exec: the driver must not hold a writer of its own input.
    input_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    testing_::ProcessOptions options;
    options.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
    options.env = {{"XDG_DATA_HOME", dir_ + "/data"},
                   {"TMPDIR", dir_},
                   {"CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless"},
                   {"SORN_LOG", "sorn_lib::analyzer::strategy::evo=info,sorn_lib::infrastructure=info,sorn_lib::cdp::event_loop=warn"}};
    options.stdin_path = fifo;
    options.stdout_path = dir_ + "/out";
    options.stderr_path = dir_ + "/err";
    auto child = testing_::ChildProcess::spawn(options);
    EXPECT_TRUE(child.ok());
    if (child.ok()) child_.emplace(std::move(*child));
  }
  ~DriverSession() { finish(); }

  // Sends one command and waits (bounded) for its answer line.
  std::string call(std::string_view command, std::string_view args) {
    const auto id = std::to_string(++last_id_);
    const auto line = R"({"id":)" + id + R"(,"cmd":")" + std::string(command) + R"(","args":)" + std::string(args) + "}\n";
    EXPECT_EQ(write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const auto prefix = R"({"id":)" + id + ",";
    for (int i = 0; i < 1200; ++i) {
      std::istringstream out(testing_::read_file(dir_ + "/out"));
      for (std::string answer; std::getline(out, answer);)
        if (answer.starts_with(prefix)) return answer;
      std::this_thread::sleep_for(50ms);
    }
    return "no answer to " + std::string(command);
  }

  // End of input: the driver runs its exit sequence.
  std::optional<int> finish() {
    if (input_ >= 0) close(std::exchange(input_, -1));
    if (!child_) return std::nullopt;
    auto code = child_->wait_for(60s);
    child_.reset();
    return code;
  }

  std::string errors() const { return testing_::read_file(dir_ + "/err"); }
  pid_t pid() const { return child_ ? child_->pid() : 0; }
  // The session's own folder (XDG_DATA_HOME is its "data" folder).
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  int input_ = -1;
  int last_id_ = 0;
  std::optional<testing_::ChildProcess> child_;
};

}  // namespace evo_e2e
