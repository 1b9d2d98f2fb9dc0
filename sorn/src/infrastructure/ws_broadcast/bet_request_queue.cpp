/*
 * Splits one shared channel into a copyable sender side and a move-only receiver side. Sender
 * copies share one Core whose destructor closes the channel when the last copy goes; the receiver
 * closes it when destroyed or overwritten. Each coroutine copies its shared pointer before
 * awaiting so what it waits on outlives the wait.
 */
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"

#include <utility>

namespace sorn_lib::infrastructure::ws_broadcast {

struct BetRequestSender::Core {
  explicit Core(std::shared_ptr<BetRequestChannel> c) : channel(std::move(c)) {}
  ~Core() { channel->close(); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  std::shared_ptr<BetRequestChannel> channel;
};

BetRequestSender::BetRequestSender(std::shared_ptr<BetRequestChannel> channel)
    : core_(std::make_shared<Core>(std::move(channel))) {}

boost::asio::awaitable<bool> BetRequestSender::send(boost::json::value request) const {
  // Keeps the queue open for the length of the wait.
  const auto core = core_;
  co_return co_await core->channel->send(std::move(request));
}

BetRequestReceiver::BetRequestReceiver(std::shared_ptr<BetRequestChannel> channel)
    : channel_(std::move(channel)) {}

BetRequestReceiver& BetRequestReceiver::operator=(BetRequestReceiver&& other) noexcept {
  if (this != &other) {
    // The channel this receiver held is closed before it takes the other's, so that channel's
    // senders see the receiver gone.
    if (channel_) channel_->close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

BetRequestReceiver::~BetRequestReceiver() {
  if (channel_) channel_->close();
}

boost::asio::awaitable<std::optional<boost::json::value>> BetRequestReceiver::receive() {
  // The copy keeps the channel alive even if this receiver is moved from or destroyed while the
  // wait is pending.
  const auto channel = channel_;
  co_return co_await channel->receive();
}

std::optional<boost::json::value> BetRequestReceiver::try_receive() {
  return channel_->try_receive();
}

BetRequestQueue make_bet_request_queue(sorn::async::Executor executor, std::size_t capacity) {
  auto channel = std::make_shared<BetRequestChannel>(std::move(executor), capacity);
  return BetRequestQueue{BetRequestSender(channel), BetRequestReceiver(channel)};
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
