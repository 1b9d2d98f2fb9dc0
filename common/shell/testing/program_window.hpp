#pragma once
// Runs a windowed program under a private Xvfb the way a user would meet
// it: waits for its window, reads title and size, waits for a line the page
// writes to its console once a command answered, runs the test's own steps
// (keys, waits), captures the window, then closes it with WM_DELETE_WINDOW
// and waits for the exit.
#include "common/shell/testing/child_process.hpp"
#include "common/shell/testing/x_window.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorn::shell::testing {

// What the test's steps get: the display, the program's window (focused
// before the steps run), and a wait for a text on its standard error.
struct WindowSteps {
  XDisplay& display;
  unsigned long window;
  std::function<bool(const std::string& text)> wait_for_stderr;
};

// For a step after the page's state changed without a console line of its
// own to follow: waits until the window shows other pixels than when called
// (the page's render after that state has reached the screen), then gives
// the page a moment to finish that picture (canvases, entry animations), or
// until the limit. A state already painted when called counts once anything
// on the page moves again (a countdown, an animation).
bool wait_for_repaint(WindowSteps& steps, std::chrono::milliseconds limit);

struct ProgramWindowRun {
  std::string program;
  std::string title;
  std::string ready_line;       // console text the page writes when ready
  std::string screenshot_path;  // kept as a test artifact (PPM)
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Runs once the page is ready, before the capture; a non-empty answer is
  // the run's failure (the window is still closed).
  std::function<std::string(WindowSteps&)> steps = {};
  // The folder holding the program's data (XDG_DATA_HOME, ...): empty for a
  // fresh one; a second run passes the first run's `home` to start on its data.
  std::string home = {};
};

struct ProgramWindowResult {
  std::string failure;  // empty when every step could run
  std::string home;     // kept for a second run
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
