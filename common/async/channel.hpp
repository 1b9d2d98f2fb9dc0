#pragma once
// Channel<T>: a bounded queue for many senders and receivers; hold it by
// std::shared_ptr. try_send never waits; send() waits for room; receive()
// waits for an item and answers nullopt once the channel is closed and
// drained; ready() waits for one without taking it. Items sent before
// close() are still delivered. Every wait honours per-operation
// cancellation; a waiter that was woken but cancelled passes its wake-up
// on, so the others never miss one.
#include "common/async/detail/wait_list.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace sorn::async {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;

template <class T>
class Channel {
  struct Core {
    Core(Executor ex, std::size_t cap) : executor(std::move(ex)), capacity(cap) {}

    Executor executor;
    std::mutex mutex;
    detail::WaitList senders;    // waiting for room
    detail::WaitList receivers;  // waiting for an item
    std::deque<T> items;
    std::size_t capacity;
    bool closed = false;

    void after_abort() {}

    // Under the mutex.
    void push(T value) {
      items.push_back(std::move(value));
      if (!receivers.empty()) receivers.wake_front();
    }
    std::optional<T> pop() {
      if (items.empty()) return std::nullopt;
      std::optional<T> out(std::move(items.front()));
      items.pop_front();
      if (!senders.empty()) senders.wake_front();
      return out;
    }
  };

 public:
  // A capacity of 0 is taken as 1: a queue with no room could never carry an item.
  Channel(Executor ex, std::size_t capacity)
      : core_(std::make_shared<Core>(std::move(ex), capacity == 0 ? 1 : capacity)) {}

  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  enum class TrySend { sent, full, closed };

  TrySend try_send(T value) {
    std::lock_guard lock(core_->mutex);
    if (core_->closed) return TrySend::closed;
    if (core_->items.size() >= core_->capacity) return TrySend::full;
    core_->push(std::move(value));
    return TrySend::sent;
  }

  // Waits for room; false when the channel is (or becomes) closed.
  asio::awaitable<bool> send(T value) {
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    for (;;) {
      std::optional<bool> outcome;
      auto ready = [c, &value, &outcome] {
        if (c->closed) {
          outcome = false;
        } else if (c->items.size() < c->capacity) {
          c->push(std::move(value));
          outcome = true;
        }
        return outcome.has_value();
      };
      const auto cancel_state = co_await asio::this_coro::cancellation_state;
      if (detail::ready_now(cancel_state, *c, ready)) co_return *outcome;
      try {
        co_await detail::async_park(core, &Core::senders, 0, ready, asio::use_awaitable);
      } catch (...) {
        pass_on(*c, c->senders);
        throw;
      }
      if (outcome) co_return *outcome;
    }
  }

  // The next item; nullopt once closed and drained.
  asio::awaitable<std::optional<T>> receive() {
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    for (;;) {
      std::optional<T> item;
      bool done = false;
      auto ready = [c, &item, &done] {
        item = c->pop();
        done = item.has_value() || c->closed;
        return done;
      };
      const auto cancel_state = co_await asio::this_coro::cancellation_state;
      if (detail::ready_now(cancel_state, *c, ready)) co_return item;
      try {
        co_await detail::async_park(core, &Core::receivers, 0, ready, asio::use_awaitable);
      } catch (...) {
        pass_on(*c, c->receivers);
        throw;
      }
      if (done) co_return item;
    }
  }

  // Waits until an item is queued or the channel is closed, taking nothing:
  // a wait raced against another one and cancelled loses no item.
  asio::awaitable<void> ready() {
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    for (;;) {
      bool done = false;
      auto ready = [c, &done] {
        done = !c->items.empty() || c->closed;
        return done;
      };
      const auto cancel_state = co_await asio::this_coro::cancellation_state;
      if (detail::ready_now(cancel_state, *c, ready)) co_return;
      try {
        co_await detail::async_park(core, &Core::receivers, 0, ready, asio::use_awaitable);
      } catch (...) {
        pass_on(*c, c->receivers);
        throw;
      }
      if (done) co_return;
    }
  }

  std::optional<T> try_receive() {
    std::lock_guard lock(core_->mutex);
    return core_->pop();
  }

  // Wakes every waiter: senders answer false, receivers drain then get nullopt.
  void close() {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    core_->senders.wake_all();
    core_->receivers.wake_all();
  }

  bool is_closed() const {
    std::lock_guard lock(core_->mutex);
    return core_->closed;
  }

 private:
  // A waiter woken for room or an item but cancelled before it could use
  // it hands the wake-up to the next one in its list (a spare wake-up only
  // makes a waiter look again).
  static void pass_on(Core& core, detail::WaitList& waiters) {
    std::lock_guard lock(core.mutex);
    if (!waiters.empty()) waiters.wake_front();
  }

  std::shared_ptr<Core> core_;
};

}  // namespace sorn::async
