#pragma once
// p50, p99 and max of a set of latencies, in milliseconds.
#include <cstdint>
#include <vector>

namespace sorn_bench {

struct LatencySummary {
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
};

// The value at p x (count - 1), rounded down, of the sorted set; zeros for
// an empty set.
LatencySummary summarize_latencies(std::vector<std::int64_t> nanoseconds);

}  // namespace sorn_bench
