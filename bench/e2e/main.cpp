// End to end latency of the frame path, side by side with its floor. The
// fake game site sends numbered balance frames at a fixed rate on a page
// WebSocket in the real headless Chromium; the bench measures, one after
// the other on the same site script:
//   - the floor: a bare DevTools client receiving the frame events of the
//     page (site send -> Network.webSocketFrameReceived read);
//   - sorn through sorn-driver, evo selected, with the lobby's tables
//     registered (site send -> balance signal read by one client on the
//     signal socket, matched by the balance = frame number),
// and prints for each p50, p99, max, frames received/sent, and for sorn its
// CPU time per 1,000 frames (over the send window, and on to the end of the
// reading) and its memory.
//
//   e2e [--frames 5000] [--rate 1000] [--tables 50]
#include "e2e/bridge_run.hpp"
#include "e2e/floor_run.hpp"
#include "support/process_stats.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using sorn_bench::BenchSettings;
using sorn_bench::RunFigures;

bool read_arguments(int argc, char** argv, BenchSettings& settings) {
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
    if (value <= 0) return false;
    if (name == "--frames") settings.frames = value;
    else if (name == "--rate") settings.rate = value;
    else if (name == "--tables") settings.tables = value;
    else return false;
  }
  return true;
}

std::string mib(long kib) {
  if (kib < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(kib) / 1024.0);
  return text;
}

// CPU milliseconds per frame, which is CPU seconds per 1,000 frames.
std::string per_frame(double cpu_seconds, std::size_t frames) {
  if (cpu_seconds < 0 || frames == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", cpu_seconds * 1000.0 / static_cast<double>(frames));
  return text;
}

void print_row(const char* name, const RunFigures& run) {
  if (!run.failure.empty()) {
    std::printf("%-20s failed: %s\n", name, run.failure.c_str());
    return;
  }
  std::printf("%-20s %8.3f %8.3f %9.3f %7zu/%-7zu %7.2f %10s %10s %9s %8s\n", name, run.latency.p50_ms,
              run.latency.p99_ms, run.latency.max_ms, run.received, run.sent, run.window_seconds,
              per_frame(run.cpu_window_seconds, run.sent).c_str(), per_frame(run.cpu_to_end_seconds, run.sent).c_str(),
              mib(run.peak_rss_kib).c_str(), mib(run.end_rss_kib).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  BenchSettings settings;
  if (!read_arguments(argc, argv, settings)) {
    std::fprintf(stderr, "usage: e2e [--frames 5000] [--rate 1000] [--tables 50]   (positive whole numbers)\n");
    return 2;
  }
  std::printf("e2e: %d balance frames of %zu bytes at %d/s, %d tables; %u cores, load average %s\n", settings.frames,
              sorn_bench::numbered_balance_frame(settings.frames).size(), settings.rate, settings.tables,
              std::thread::hardware_concurrency(), sorn_bench::load_average().c_str());
  std::fflush(stdout);
  const RunFigures floor = sorn_bench::run_floor(settings);
  const RunFigures bridge = sorn_bench::run_bridge(settings);

  std::printf("\n%-20s %8s %8s %9s %15s %7s %10s %10s %9s %8s\n", "", "p50 ms", "p99 ms", "max ms",
              "received/sent", "send s", "CPU send", "CPU to end", "RSS peak", "RSS end");
  print_row("DevTools floor", floor);
  print_row("sorn (sorn-driver)", bridge);
  std::printf(
      "\nlatency: site send -> frame event read (floor) or balance signal read (sorn), per frame received\n"
      "send s: first to last frame sent (the planned %.2f s unless the site fell behind)\n"
      "CPU send / to end: sorn-driver user+sys, ms per frame sent (= CPU s per 1,000 frames), over the send window\n"
      "  / from the first frame sent to the end of the reading (all in, or 5 s without a signal)\n"
      "RSS: sorn-driver's peak (VmHWM) and at the end, MiB; load average now %s\n",
      static_cast<double>(settings.frames - 1) / settings.rate, sorn_bench::load_average().c_str());
  return floor.failure.empty() && bridge.failure.empty() ? 0 : 1;
}
