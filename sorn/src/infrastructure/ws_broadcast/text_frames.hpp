#pragma once
// Several signal texts framed for one gather write: each text is its own
// WebSocket text message (one final, unmasked server frame), in order. The
// texts are not copied: the buffers point into them, so they must outlive
// the write.
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <boost/asio/buffer.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorn_lib::infrastructure::ws_broadcast {

// asio hands at most 64 buffers to one system call: two per text.
inline constexpr std::size_t kTextsPerWrite = 32;

class TextFrames {
 public:
  void assign(const std::vector<SignalText>& texts);
  const std::vector<boost::asio::const_buffer>& buffers() const { return buffers_; }

 private:
  std::vector<std::array<std::uint8_t, 10>> headers_;
  std::vector<boost::asio::const_buffer> buffers_;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
