#pragma once
// Helpers for the async primitive tests: a shared runtime per test, an event
// log that several coroutines append to, and bounded waits.
#include "common/async/runtime.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorn::async::testing {

namespace asio = boost::asio;
using namespace std::chrono_literals;

class EventLog {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// Spawns the coroutine lambda `f` with the closure kept alive in the
// coroutine frame (a lambda's captures die with the temporary closure).
template <class F>
void start(Runtime& rt, F f) {
  rt.spawn([](F f) -> asio::awaitable<void> { co_await f(); }(std::move(f)));
}

// Polls `done` for up to five seconds; false when it never came true.
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

// Gives parked coroutines time to run; used to show that something did NOT happen.
inline void settle() { std::this_thread::sleep_for(30ms); }

// Races `op` against a timer on a strand; true when the timer won.
template <class T>
asio::awaitable<bool> timed_out(asio::awaitable<T> op, std::chrono::milliseconds limit) {
  using namespace asio::experimental::awaitable_operators;
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto race = [](asio::awaitable<T> op, std::chrono::milliseconds limit) -> asio::awaitable<bool> {
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    auto won = co_await (std::move(op) || timer.async_wait(asio::use_awaitable));
    co_return won.index() == 1;
  };
  co_return co_await asio::co_spawn(strand, race(std::move(op), limit), asio::use_awaitable);
}

}  // namespace sorn::async::testing
