/*
 * Tracks consecutive accept failures: each failure returns the current pause, 100, 200, 400, 800,
 * then 1000 ms, and success resets both.
 */
#include "sorn/src/infrastructure/ws_broadcast/accept_backoff.hpp"

#include <algorithm>
#include <utility>

namespace sorn_lib::infrastructure::ws_broadcast {

AcceptBackoff::Pause AcceptBackoff::failed() {
  const Pause pause{next_, failures_ == 0};
  ++failures_;
  next_ = std::min(next_ * 2, kLongestPause);
  return pause;
}

std::size_t AcceptBackoff::succeeded() {
  next_ = kFirstPause;
  return std::exchange(failures_, 0);
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
