#pragma once
// Runs a windowed program under a private Xvfb the way a user would meet
// it: waits for its window, reads title and size, waits for a line the page
// writes to its console once a command answered, captures the window, then
// closes it with WM_DELETE_WINDOW and waits for the exit.
#include "common/shell/testing/child_process.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorn::shell::testing {

struct ProgramWindowRun {
  std::string program;
  std::string title;
  std::string ready_line;       // console text the page writes when ready
  std::string screenshot_path;  // kept as a test artifact (PPM)
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

struct ProgramWindowResult {
  std::string failure;  // empty when every step could run
  int width = 0;
  int height = 0;
  bool ready = false;
  bool uniform = true;
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

ProgramWindowResult run_program_window(const ProgramWindowRun& run);

}  // namespace sorn::shell::testing
