#pragma once
// How long the listener waits after a failed accept. Out of descriptors
// (EMFILE, ENFILE) the pending connection stays queued and every accept fails
// again at once: retrying without a pause spins a thread. The pause starts
// at 100 ms and doubles up to 1 s while the failures go on; a burst of
// failures is logged once, on its first.
#include <chrono>
#include <cstddef>

namespace sorn_lib::infrastructure::ws_broadcast {

class AcceptBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{100};
  static constexpr std::chrono::milliseconds kLongestPause{1000};

  struct Pause {
    std::chrono::milliseconds length;
    bool starts_burst;  // the first failure since the last accept that worked
  };

  // After a failed accept.
  Pause failed();
  // After an accept that worked: how many failures the burst it ends had
  // (0 when there was none).
  std::size_t succeeded();

 private:
  std::size_t failures_ = 0;
  std::chrono::milliseconds next_ = kFirstPause;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
