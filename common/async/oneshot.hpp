#pragma once
// OneShot<T>: hands one value from a sender to a receiver. A sender dropped
// without sending makes the receiver get nullopt; send() tells whether the
// receiver was still there. receive() honours per-operation cancellation and
// may be called again after a cancelled wait.
#include "common/async/detail/wait_list.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sorn::async {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;

namespace detail {
template <class T>
struct OneShotCore {
  explicit OneShotCore(Executor ex) : executor(std::move(ex)) {}

  Executor executor;
  std::mutex mutex;
  WaitList waiters;
  std::optional<T> value;
  bool sender_done = false;    // sent, or dropped without sending
  bool receiver_gone = false;

  void after_abort() {}
};
}  // namespace detail

template <class T>
class OneShotSender {
  using Core = detail::OneShotCore<T>;

 public:
  explicit OneShotSender(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      finish();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~OneShotSender() { finish(); }

  // false when the receiver is gone or a value was sent already.
  bool send(T value) {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    if (core_->receiver_gone || core_->sender_done) return false;
    core_->value.emplace(std::move(value));
    core_->sender_done = true;
    core_->waiters.wake_all();
    return true;
  }

 private:
  void finish() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->sender_done = true;
    core_->waiters.wake_all();
  }

  std::shared_ptr<Core> core_;
};

template <class T>
class OneShotReceiver {
  using Core = detail::OneShotCore<T>;

 public:
  explicit OneShotReceiver(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
    if (this != &other) {
      leave();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~OneShotReceiver() { leave(); }

  // The value, or nullopt when the sender went away without one (or the
  // value was taken by an earlier receive()).
  asio::awaitable<std::optional<T>> receive() {
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    std::optional<T> out;
    co_await detail::async_park(core, &Core::waiters, 0,
                                [c, &out] {
                                  if (!c->sender_done) return false;
                                  out = std::exchange(c->value, std::nullopt);
                                  return true;
                                },
                                asio::use_awaitable);
    if (!out) {
      // Woken by the sender: take what it left.
      std::lock_guard lock(c->mutex);
      out = std::exchange(c->value, std::nullopt);
    }
    co_return out;
  }

 private:
  void leave() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_gone = true;
  }

  std::shared_ptr<Core> core_;
};

template <class T>
struct OneShotPair {
  OneShotSender<T> sender;
  OneShotReceiver<T> receiver;
};

template <class T>
OneShotPair<T> make_oneshot(Executor ex) {
  auto core = std::make_shared<detail::OneShotCore<T>>(std::move(ex));
  return OneShotPair<T>{OneShotSender<T>(core), OneShotReceiver<T>(core)};
}

}  // namespace sorn::async
