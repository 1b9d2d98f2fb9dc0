#pragma once
// Watch<T>: one sender publishes a current value; receivers read it and wait
// for a newer one. changed() answers true once per new value a receiver has
// not seen yet, and false once the sender is gone (every call after that
// answers false at once, so a `while (co_await rx.changed())` loop ends
// instead of spinning). Waits honour per-operation cancellation.
#include "common/async/detail/wait_list.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace sorn::async {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;

template <class T>
class Watch {
 public:
  struct Core {
    Core(Executor ex, T v) : executor(std::move(ex)), value(std::move(v)) {}

    Executor executor;
    mutable std::mutex mutex;
    detail::WaitList waiters;
    T value;
    std::uint64_t version = 0;  // bumped by every send
    bool closed = false;        // the sender is gone

    void after_abort() {}
  };
};

template <class T>
class WatchReceiver {
  using Core = typename Watch<T>::Core;

 public:
  // The current value (does not count as seen).
  T get() const {
    std::lock_guard lock(core_->mutex);
    return core_->value;
  }

  // true when a value newer than the last one this receiver saw exists (it
  // is then marked seen); never waits.
  bool take_change() {
    std::lock_guard lock(core_->mutex);
    if (core_->version == seen_) return false;
    seen_ = core_->version;
    return true;
  }

  // true when a value newer than the last one this receiver saw exists
  // (it is then marked seen); false when the sender is gone.
  asio::awaitable<bool> changed() {
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    for (;;) {
      int answer = -1;
      auto ready = [c, this, &answer] {
        if (c->version != seen_) {
          seen_ = c->version;
          answer = 1;
        } else if (c->closed) {
          answer = 0;
        }
        return answer >= 0;
      };
      const auto cancel_state = co_await asio::this_coro::cancellation_state;
      if (detail::ready_now(cancel_state, *c, ready)) co_return answer == 1;
      co_await detail::async_park(core, &Core::waiters, 0, ready, asio::use_awaitable);
      if (answer >= 0) co_return answer == 1;
    }
  }

 private:
  template <class U>
  friend class WatchSender;
  WatchReceiver(std::shared_ptr<Core> core, std::uint64_t seen)
      : core_(std::move(core)), seen_(seen) {}

  std::shared_ptr<Core> core_;
  std::uint64_t seen_;  // version of the newest value this receiver saw
};

template <class T>
class WatchSender {
  using Core = typename Watch<T>::Core;

 public:
  explicit WatchSender(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~WatchSender() { close(); }

  // Replaces the value and wakes every waiting receiver.
  void send(T value) {
    std::lock_guard lock(core_->mutex);
    core_->value = std::move(value);
    ++core_->version;
    core_->waiters.wake_all();
  }

  // A new receiver that counts the current value as seen.
  WatchReceiver<T> receiver() const {
    std::lock_guard lock(core_->mutex);
    return WatchReceiver<T>(core_, core_->version);
  }

 private:
  void close() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    core_->waiters.wake_all();
  }

  std::shared_ptr<Core> core_;
};

template <class T>
struct WatchPair {
  WatchSender<T> sender;
  WatchReceiver<T> receiver;
};

template <class T>
WatchPair<T> make_watch(Executor ex, T initial) {
  auto core = std::make_shared<typename Watch<T>::Core>(std::move(ex), std::move(initial));
  WatchSender<T> sender(core);
  WatchReceiver<T> receiver = sender.receiver();
  return WatchPair<T>{std::move(sender), std::move(receiver)};
}

}  // namespace sorn::async
