/*
 * Watches a run's send window by polling the site's sent count every millisecond, and turns a
 * finished reading into RunFigures. watch_send_window waits for the first timed frame, then for
 * all of them within twice the planned time plus 30 s, sampling the CPU of pid at both ends.
 * record_run samples the CPU once more for the to-end figure, so it belongs after the reading has
 * ended. A failure already set is kept; otherwise a window that never started, or nothing
 * received, sets one.
 */
#include "e2e/run_figures.hpp"

#include "support/process_stats.hpp"

#include <algorithm>
#include <thread>

namespace sorn_bench {

SendWindow watch_send_window(const sorn_test::FakeGameSite& site, std::size_t frames, int rate, pid_t pid,
                             std::chrono::seconds start_limit) {
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  SendWindow window;
  window.pid = pid;
  const auto wait_for = [&](std::size_t count, Clock::time_point deadline) {
    while (site.timed_sent_count() < count)
      if (Clock::now() > deadline) return false;
      else std::this_thread::sleep_for(1ms);
    return true;
  };
  window.started = wait_for(1, Clock::now() + start_limit);
  if (!window.started) return window;
  const auto start = Clock::now();
  // With no pid (the floor run) this stays -1, which leaves both CPU figures unmeasured.
  window.cpu_at_start = pid > 0 ? cpu_seconds(pid) : -1;
  // Twice the planned time, and half a minute more, for a slow machine.
  const auto planned = std::chrono::duration<double>(static_cast<double>(frames) / std::max(1, rate));
  // 5000 frames at 1000/s plan 5 s, so this wait ends 40 s after the first frame.
  window.finished = wait_for(frames, start + std::chrono::duration_cast<Clock::duration>(planned * 2) + 30s);
  window.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (window.cpu_at_start >= 0) {
    const double cpu_end = cpu_seconds(pid);
    if (cpu_end >= 0) window.cpu_seconds = cpu_end - window.cpu_at_start;
  }
  return window;
}

void record_run(RunFigures& figures, const sorn_test::FakeGameSite& site, const ArrivalLog& log,
                const SendWindow& window) {
  figures.sent = site.timed_sent_count();
  figures.received = log.received();
  figures.latency = log.latency(site.timed_sent());
  figures.window_seconds = window.seconds;
  figures.cpu_window_seconds = window.cpu_seconds;
  if (window.cpu_at_start >= 0) {
    const double cpu_end = cpu_seconds(window.pid);
    if (cpu_end >= 0) figures.cpu_to_end_seconds = cpu_end - window.cpu_at_start;
  }
  if (!figures.failure.empty()) return;
  if (!window.started)
    figures.failure =
        "the page never subscribed, so no frame was sent (on a shared machine another program's Chromium may hold "
        "the DevTools port: run again)";
  else if (figures.received == 0)
    figures.failure = "none of the " + std::to_string(figures.sent) + " frames sent reached the client";
}

}  // namespace sorn_bench
