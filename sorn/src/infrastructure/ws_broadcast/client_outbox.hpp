#pragma once
// One client's outgoing signal texts. The server's broadcast fills it on the
// caller's thread without waiting; the client's one writer drains it, taking
// every text that waits at once so that they go out in one write.
//
// Up to 256 texts wait for a client, counting those of the write under way.
// When one more arrives, the oldest queued text is dropped and counted; the
// writer learns the count with its next batch.
#include "common/async/detail/wait_list.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace sorn_lib::infrastructure::ws_broadcast {

class ClientOutbox {
 public:
  // Waiters are resumed on `executor` (the connection's strand).
  explicit ClientOutbox(boost::asio::any_io_executor executor,
                        std::size_t capacity = kSignalQueueCapacity);

  struct Batch {
    std::vector<SignalText> texts;  // in broadcast order
    std::uint64_t skipped = 0;      // texts lost since the last batch
    bool stop = false;              // the server stops: close the connection
    bool ended = false;             // the connection is over: write nothing more
  };

  // Never waits. Several texts pushed together are taken together.
  void push(SignalText text);
  void push(std::span<const SignalText> texts);
  // A stop goes before texts still queued; later texts are dropped.
  void stop();
  // The connection ended: the writer and the stop watch leave.
  void end();

  // Waits for texts, a stop or the end and takes up to `max_texts` texts.
  // A cancelled wait is reported as `ended`, never thrown.
  boost::asio::awaitable<Batch> next(std::size_t max_texts);
  // The last batch's texts are written: they no longer count as waiting.
  void written();
  // Waits until stop() or end(); true for a stop.
  boost::asio::awaitable<bool> stopped();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
