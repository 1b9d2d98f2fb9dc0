#pragma once
// What one run of the bench found, and how to watch its send window.
#include "e2e/arrival_log.hpp"
#include "fixtures/fake_game_site.hpp"
#include "support/latency_summary.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace sorn_bench {

struct RunFigures {
  std::string failure;  // empty when the run went through
  std::size_t sent = 0;
  std::size_t received = 0;
  LatencySummary latency;
  double window_seconds = 0;  // first frame sent to last frame sent
  // CPU of the bridge over the send window, and from the first frame sent
  // to the end of the reading (a bridge that lags does part of its work
  // after the window); -1: not measured.
  double cpu_window_seconds = -1;
  double cpu_to_end_seconds = -1;
  long peak_rss_kib = -1;
  long end_rss_kib = -1;
};

struct SendWindow {
  bool started = false;
  bool finished = false;
  double seconds = 0;
  pid_t pid = 0;
  double cpu_at_start = -1;  // of `pid` at the first frame; -1 without one
  double cpu_seconds = -1;   // of `pid` between the first and the last frame
};

// Waits (bounded) for the site's first timed frame and then its last,
// sampling the CPU time of `pid` (0: none) at both ends.
SendWindow watch_send_window(const sorn_test::FakeGameSite& site, std::size_t frames, int rate, pid_t pid,
                             std::chrono::seconds start_limit);

// The figures of a run whose reading ended: what was sent, what arrived,
// the CPU of the window's process. A run that sent nothing, or whose client read none of it,
// failed (unless it already failed for an earlier reason).
void record_run(RunFigures& figures, const sorn_test::FakeGameSite& site, const ArrivalLog& log,
                const SendWindow& window);

}  // namespace sorn_bench
