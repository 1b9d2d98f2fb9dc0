#pragma once
// Broadcast<T>: every receiver gets every item sent after it subscribed;
// hold it by std::shared_ptr. send() never waits: the newest `capacity` items
// are kept, and a receiver that fell further behind gets one `lagged` result
// with the number of items it missed, then goes on from the oldest kept item.
// After close() receivers drain what is kept, then get `closed`. recv()
// honours per-operation cancellation.
#include "common/async/detail/wait_list.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sorn::async {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;

template <class T>
struct RecvResult {
  enum Kind { item, lagged, closed };
  Kind kind;
  T value{};                  // set for `item`
  std::uint64_t skipped = 0;  // set for `lagged`
};

template <class T>
class Broadcast {
  struct Core {
    Core(Executor ex, std::size_t cap) : executor(std::move(ex)), capacity(cap) {}

    Executor executor;
    std::mutex mutex;
    detail::WaitList waiters;  // receivers waiting for the next item
    std::deque<T> kept;        // the newest items, oldest first
    std::uint64_t next = 0;    // sequence number of the next item sent
    std::size_t capacity;
    std::size_t receivers = 0;
    bool closed = false;

    std::uint64_t oldest() const { return next - kept.size(); }
    void after_abort() {}
  };

 public:
  // A capacity of 0 is taken as 1: nothing could ever be received otherwise.
  Broadcast(Executor ex, std::size_t capacity)
      : core_(std::make_shared<Core>(std::move(ex), capacity == 0 ? 1 : capacity)) {}
  ~Broadcast() { close(); }

  Broadcast(const Broadcast&) = delete;
  Broadcast& operator=(const Broadcast&) = delete;

  class Receiver {
   public:
    Receiver(Receiver&& other) noexcept
        : core_(std::move(other.core_)), position_(other.position_) {}
    Receiver& operator=(Receiver&& other) noexcept {
      if (this != &other) {
        leave();
        core_ = std::move(other.core_);
        position_ = other.position_;
      }
      return *this;
    }
    ~Receiver() { leave(); }

    asio::awaitable<RecvResult<T>> recv() {
      std::shared_ptr<Core> core = core_;
      Core* c = core.get();
      for (;;) {
        std::optional<RecvResult<T>> out;
        auto ready = [this, c, &out] {
          out = take(*c);
          return out.has_value();
        };
        const auto cancel_state = co_await asio::this_coro::cancellation_state;
        if (detail::ready_now(cancel_state, *c, ready)) co_return std::move(*out);
        co_await detail::async_park(core, &Core::waiters, 0, ready, asio::use_awaitable);
        if (out) co_return std::move(*out);
      }
    }

   private:
    friend class Broadcast;
    Receiver(std::shared_ptr<Core> core, std::uint64_t position)
        : core_(std::move(core)), position_(position) {}

    // Under the mutex: the next result, or nullopt when there is none yet.
    std::optional<RecvResult<T>> take(Core& c) {
      using R = RecvResult<T>;
      if (position_ < c.oldest()) {
        std::uint64_t skipped = c.oldest() - position_;
        position_ = c.oldest();
        return R{R::lagged, T{}, skipped};
      }
      if (position_ < c.next) {
        T value = c.kept[position_ - c.oldest()];
        ++position_;
        return R{R::item, std::move(value), 0};
      }
      if (c.closed) return R{R::closed, T{}, 0};
      return std::nullopt;
    }

    void leave() {
      if (!core_) return;
      // Released after the lock: this may be the core's last owner.
      const std::shared_ptr<Core> core = std::move(core_);
      std::lock_guard lock(core->mutex);
      // With nobody left to read them, kept items are dead weight.
      if (--core->receivers == 0) core->kept.clear();
    }

    std::shared_ptr<Core> core_;
    std::uint64_t position_;  // sequence number of the next item to read
  };

  // Returns how many receivers there are; with none the item is dropped.
  std::size_t send(T value) {
    std::lock_guard lock(core_->mutex);
    if (core_->closed || core_->receivers == 0) return 0;
    core_->kept.push_back(std::move(value));
    if (core_->kept.size() > core_->capacity) core_->kept.pop_front();
    ++core_->next;
    core_->waiters.wake_all();
    return core_->receivers;
  }

  // Sees only items sent after this call.
  Receiver subscribe() {
    std::lock_guard lock(core_->mutex);
    ++core_->receivers;
    return Receiver(core_, core_->next);
  }

  void close() {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    core_->waiters.wake_all();
  }

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace sorn::async
