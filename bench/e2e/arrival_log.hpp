#pragma once
// When each numbered frame reached a client, and what that makes of the
// site's send times: latency per frame received (each number counted once).
#include "fixtures/fake_game_site.hpp"
#include "fixtures/ws_test_client.hpp"
#include "support/latency_summary.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace sorn_bench {

class ArrivalLog {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ArrivalLog(int frames) : arrived_(static_cast<std::size_t>(frames)) {}

  // Numbers outside 1..frames and repeats are ignored.
  void arrived(std::uint64_t number, Clock::time_point at);
  std::size_t received() const { return received_; }
  bool complete() const { return received_ == arrived_.size(); }
  // Latencies of the frames both sent and received.
  LatencySummary latency(const std::vector<Clock::time_point>& sent) const;

 private:
  std::vector<std::optional<Clock::time_point>> arrived_;
  std::size_t received_ = 0;
};

// Frame number of a message the client reads, or nullopt for other messages.
using FrameNumberOf = std::function<std::optional<std::uint64_t>(std::string_view)>;

// Reads `client` until every frame arrived, or nothing came for
// `idle_limit` once frames flow (`start_limit` before the first).
void read_arrivals(broadcast_test::TestClient& client, const FrameNumberOf& number_of, ArrivalLog& log,
                   std::chrono::milliseconds start_limit, std::chrono::milliseconds idle_limit);

}  // namespace sorn_bench
