#pragma once
// The bet request queue: bounded, fed by the server and its connections,
// read by one strategy bet handler. Each request is the `data` of a client's
// "bet" frame, unchanged. The queue closes for the receiver once every
// sender copy is gone (after draining), and for the senders once the
// receiver is gone (their requests are then dropped).
#include "common/async/channel.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <memory>
#include <optional>

namespace sorn_lib::infrastructure::ws_broadcast {

using BetRequestChannel = sorn::async::Channel<boost::json::value>;

inline constexpr std::size_t kBetQueueCapacity = 64;

class BetRequestSender {
 public:
  explicit BetRequestSender(std::shared_ptr<BetRequestChannel> channel);

  // Waits while the queue is full. False when the receiver is gone and the
  // request was dropped.
  boost::asio::awaitable<bool> send(boost::json::value request) const;

 private:
  struct Core;  // shared by all copies; closes the queue when the last goes
  std::shared_ptr<Core> core_;
};

class BetRequestReceiver {
 public:
  explicit BetRequestReceiver(std::shared_ptr<BetRequestChannel> channel);
  BetRequestReceiver(BetRequestReceiver&&) noexcept = default;
  BetRequestReceiver& operator=(BetRequestReceiver&& other) noexcept;
  BetRequestReceiver(const BetRequestReceiver&) = delete;
  BetRequestReceiver& operator=(const BetRequestReceiver&) = delete;
  ~BetRequestReceiver();

  // The next request in arrival order; nullopt once closed and drained.
  boost::asio::awaitable<std::optional<boost::json::value>> receive();
  std::optional<boost::json::value> try_receive();

 private:
  std::shared_ptr<BetRequestChannel> channel_;
};

struct BetRequestQueue {
  BetRequestSender sender;
  BetRequestReceiver receiver;
};

BetRequestQueue make_bet_request_queue(sorn::async::Executor executor,
                                       std::size_t capacity = kBetQueueCapacity);

}  // namespace sorn_lib::infrastructure::ws_broadcast
