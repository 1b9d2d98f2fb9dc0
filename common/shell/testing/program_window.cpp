/*
 * Runs one windowed program under a fresh Xvfb and collects what a window test checks. The
 * program's display and XDG folders point into a home folder. The run finds the window through
 * XDisplay, polls the program's standard error for console lines and lets the test's steps act. It
 * then saves a screenshot and asks the window to close. Every exit after spawn goes through
 * finish, which waits for the exit, kills the group if it does not come and reads both output
 * files. The child is declared after xvfb, so it is destroyed first and the program dies before
 * its server.
 */
#include "common/shell/testing/program_window.hpp"

#include "common/shell/testing/xvfb.hpp"

#include <thread>

namespace sorn::shell::testing {

namespace {

// One limit for each waiting step: the window appearing, each console line and the final exit.
constexpr std::chrono::seconds kStepLimit{60};
constexpr std::chrono::milliseconds kSettle{1500};

// Rereads the whole file each round. The 100 ms wait on the child doubles as the pause and notices
// an early exit, so a dead program returns false instead of using up the minute.
bool wait_for_text(const std::string& path, const std::string& text, ChildProcess& child) {
  auto deadline = std::chrono::steady_clock::now() + kStepLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(path).find(text) != std::string::npos) return true;
    if (child.wait_for(std::chrono::milliseconds(100))) return false;  // it ended
  }
  return false;
}

}  // namespace

// Compares raw RGB bytes against the first capture. A failed first capture returns false at once;
// a failed later capture counts as unchanged.
bool wait_for_repaint(WindowSteps& steps, std::chrono::milliseconds limit) {
  auto first = steps.display.capture(steps.window);
  if (!first) return false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto next = steps.display.capture(steps.window);
    if (next && next->rgb != first->rgb) {
      // The first changed picture can be the render's own: canvases drawn
      // in effects and entry animations follow within a few frames.
      std::this_thread::sleep_for(kSettle);
      return true;
    }
  }
  return false;
}

ProgramWindowResult run_program_window(const ProgramWindowRun& run) {
  ProgramWindowResult result;
  auto xvfb = Xvfb::start();
  if (!xvfb) {
    result.failure = xvfb.error();
    return result;
  }
  // Passing a previous run's home reuses its data folders; otherwise each run starts on an empty
  // one.
  std::string home = run.home.empty() ? make_temp_dir("sorn-window-run-") : run.home;
  result.home = home;
  ProcessOptions options;
  options.argv = {run.program};
  options.cwd = home;
  options.stdout_path = home + "/stdout";
  options.stderr_path = home + "/stderr";
  // run.env is appended after these defaults, and spawn lets the later pair for a name win, so a
  // test can override any of them.
  options.env = {{"DISPLAY", (*xvfb)->display()},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"XDG_DATA_HOME", home + "/data"},
                 {"XDG_CACHE_HOME", home + "/cache"},
                 {"XDG_CONFIG_HOME", home + "/config"},
                 // No GPU under Xvfb: without these the window stays blank.
                 {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                 {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                 {"SORN_PAGE_CONSOLE", "1"}};
  options.env.insert(options.env.end(), run.env.begin(), run.env.end());
  auto child = ChildProcess::spawn(options);
  if (!child) {
    result.failure = child.error();
    return result;
  }
  // Captures by reference and returns a copy of result. When the exit does not come within
  // kStepLimit, kill_group sends SIGKILL and the child's destructor reaps it.
  auto finish = [&] {
    if (!result.exit_code) {
      result.exit_code = child->wait_for(kStepLimit);
      if (!result.exit_code) child->kill_group();
    }
    result.out = read_file(options.stdout_path);
    result.err = read_file(options.stderr_path);
    return result;
  };

  // A failure from here on still goes through finish, so the program is never left running.
  auto display = XDisplay::open((*xvfb)->display());
  if (!display) {
    result.failure = display.error();
    return finish();
  }
  // wait_for_window returns 0 when no matching window appears in time.
  unsigned long window = (*display)->wait_for_window(run.title, kStepLimit);
  if (window == 0) {
    result.failure = "no window titled \"" + run.title + "\" appeared";
    return finish();
  }
  std::tie(result.width, result.height) = (*display)->size(window);
  // WebKit writes the page's console lines to standard error.
  result.ready = wait_for_text(options.stderr_path, run.ready_line, *child);

  // Steps run only after the ready line. A focus failure is recorded and skips the steps, but the
  // capture and close below still happen.
  if (run.steps && result.ready) {
    if (!(*display)->focus(window)) result.failure = "the window did not take the focus";
    WindowSteps steps{**display, window,
                      [&](const std::string& text) { return wait_for_text(options.stderr_path, text, *child); }};
    if (result.failure.empty()) result.failure = run.steps(steps);
  }

  // The page paints shortly after its script ran.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Captures at least once and repeats every 200 ms for up to 10 s while the picture is one flat
  // color. Each pass overwrites the screenshot, so the file holds the last capture. A failed
  // capture keeps the previous uniform value (initially true), so it is retried.
  do {
    auto capture = (*display)->capture(window);
    if (capture) {
      result.uniform = capture->uniform();
      capture->save_ppm(run.screenshot_path);
    }
    if (!result.uniform) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);

  // Recorded only when nothing failed earlier, so the first cause is the one kept.
  if (!(*display)->request_close(window) && result.failure.empty())
    result.failure = "WM_DELETE_WINDOW could not be sent";
  return finish();
}

}  // namespace sorn::shell::testing
