/*
 * Sorts the latencies once and picks p50, p99 and max by index, converted from nanoseconds to
 * milliseconds.
 */
#include "support/latency_summary.hpp"

#include <algorithm>
#include <cstddef>

namespace sorn_bench {

LatencySummary summarize_latencies(std::vector<std::int64_t> nanoseconds) {
  if (nanoseconds.empty()) return {};
  std::sort(nanoseconds.begin(), nanoseconds.end());
  const auto at = [&](double p) {
    // With 11 samples, p50 is index 5 (0.5 x 10) and p99 is index 9 (9.9 rounded down).
    const auto index = static_cast<std::size_t>(p * static_cast<double>(nanoseconds.size() - 1));
    return static_cast<double>(nanoseconds[index]) / 1e6;
  };
  return {at(0.50), at(0.99), at(1.0)};
}

}  // namespace sorn_bench
