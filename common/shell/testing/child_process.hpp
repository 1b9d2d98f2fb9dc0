#pragma once
// A child process for tests: started with posix_spawn (no shell) in its own
// process group, standard streams from/to files, ended by its group when the
// test is done with it.
#include "common/core/result.hpp"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorn::shell::testing {

struct ProcessOptions {
  std::vector<std::string> argv;
  // Added to (or replacing in) the test's own environment; a value of
  // nullopt removes the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string stdin_path = "/dev/null";
  std::string stdout_path = "/dev/null";
  std::string stderr_path = "/dev/null";
  std::string cwd;  // empty: the test's own
  // Extra file descriptor handed to the child as fd 3 (-1: none).
  int fd3 = -1;
};

class ChildProcess {
 public:
  static sorn::Result<ChildProcess> spawn(const ProcessOptions& options);

  ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();  // kills the group if still running

  pid_t pid() const { return pid_; }
  // Exit code, 128 + signal for a killed child, or nullopt when it still
  // runs after `limit`.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  void kill_group();

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

// Runs to the end with `input` on standard input; exit code and output.
struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};
sorn::Result<Finished> run_to_end(ProcessOptions options, const std::string& input, std::chrono::milliseconds limit);

std::string read_file(const std::string& path);
// A fresh folder under TMPDIR (or /tmp).
std::string make_temp_dir(const std::string& prefix);

}  // namespace sorn::shell::testing
