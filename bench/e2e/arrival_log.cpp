/*
 * Keeps, for each frame number, the time it first reached a client, and turns those times into
 * latencies against the site's send times. Slot n-1 holds frame n. read_arrivals fills the log
 * from one client until every frame has arrived or a read gives nothing, and latency then pairs
 * each arrival with the send time at the same index.
 */
#include "e2e/arrival_log.hpp"

namespace sorn_bench {

void ArrivalLog::arrived(std::uint64_t number, Clock::time_point at) {
  if (number == 0 || number > arrived_.size()) return;
  // Frame n lives at index n-1, so with 5000 frames number 5000 fills slot 4999.
  auto& slot = arrived_[number - 1];
  if (slot) return;
  slot = at;
  ++received_;
}

LatencySummary ArrivalLog::latency(const std::vector<Clock::time_point>& sent) const {
  std::vector<std::int64_t> nanoseconds;
  nanoseconds.reserve(received_);
  // Stops at the shorter of the two lists, so a frame that was logged but not sent adds nothing.
  for (std::size_t i = 0; i < arrived_.size() && i < sent.size(); ++i)
    if (arrived_[i])
      nanoseconds.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(*arrived_[i] - sent[i]).count());
  return summarize_latencies(std::move(nanoseconds));
}

void read_arrivals(broadcast_test::TestClient& client, const FrameNumberOf& number_of, ArrivalLog& log,
                   std::chrono::milliseconds start_limit, std::chrono::milliseconds idle_limit) {
  while (!log.complete()) {
    // A read that runs out of time closes the client: the run ends there.
    const auto text = client.read_text(log.received() == 0 ? start_limit : idle_limit);
    // The time is taken as soon as the read returns, before parsing, so the cost of number_of
    // stays out of the latency.
    const auto at = ArrivalLog::Clock::now();
    if (!text) return;
    if (const auto number = number_of(*text)) log.arrived(*number, at);
  }
}

}  // namespace sorn_bench
