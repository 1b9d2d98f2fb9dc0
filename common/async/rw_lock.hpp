#pragma once
// RwLock<T>: an async reader-writer lock around a value. Readers share, a
// writer is alone. Fair: waiters are served in arrival order, so a writer
// waiting behind readers holds back every reader that comes after it. A
// waiting coroutine parks; no pool thread is ever blocked. Waits honour
// per-operation cancellation (`co_await (lock.write() || timer.async_wait(...))`).
// Guards and parked waiters keep the guarded state alive.
#include "common/async/detail/wait_list.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace sorn::async {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;

template <class T>
class RwLock {
  struct Core {
    Core(Executor ex, T v) : executor(std::move(ex)), value(std::move(v)) {}

    Executor executor;
    std::mutex mutex;
    detail::WaitList waiters;
    std::size_t readers = 0;  // guards held for reading
    bool writer = false;      // a write guard is held
    T value;

    enum Kind { kRead = 0, kWrite = 1 };

    bool can_read() const { return !writer && waiters.empty(); }
    bool can_write() const { return !writer && readers == 0 && waiters.empty(); }

    // Hands the lock to waiters at the front: one writer, or every reader up
    // to the next waiting writer.
    void grant() {
      while (!waiters.empty() && !writer) {
        if (waiters.front_kind() == kWrite) {
          if (readers != 0) return;
          writer = true;
        } else {
          ++readers;
        }
        waiters.wake_front();
      }
    }

    void after_abort() { grant(); }

    void release_read() {
      std::lock_guard lock(mutex);
      --readers;
      grant();
    }

    void release_write() {
      std::lock_guard lock(mutex);
      writer = false;
      grant();
    }
  };

 public:
  explicit RwLock(Executor ex, T value = T{})
      : core_(std::make_shared<Core>(std::move(ex), std::move(value))) {}

  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  class ReadGuard {
   public:
    ReadGuard() = default;
    ReadGuard(ReadGuard&& other) noexcept : core_(std::move(other.core_)) {}
    ReadGuard& operator=(ReadGuard&& other) noexcept {
      if (this != &other) {
        release();
        core_ = std::move(other.core_);
      }
      return *this;
    }
    ~ReadGuard() { release(); }

    const T& operator*() const { return core_->value; }
    const T* operator->() const { return &core_->value; }

   private:
    friend class RwLock;
    explicit ReadGuard(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    void release() {
      if (core_) std::exchange(core_, nullptr)->release_read();
    }
    std::shared_ptr<Core> core_;
  };

  class WriteGuard {
   public:
    WriteGuard() = default;
    WriteGuard(WriteGuard&& other) noexcept : core_(std::move(other.core_)) {}
    WriteGuard& operator=(WriteGuard&& other) noexcept {
      if (this != &other) {
        release();
        core_ = std::move(other.core_);
      }
      return *this;
    }
    ~WriteGuard() { release(); }

    T& operator*() const { return core_->value; }
    T* operator->() const { return &core_->value; }

   private:
    friend class RwLock;
    explicit WriteGuard(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    void release() {
      if (core_) std::exchange(core_, nullptr)->release_write();
    }
    std::shared_ptr<Core> core_;
  };

  asio::awaitable<ReadGuard> read() {
    if (!cancelled(co_await asio::this_coro::cancellation_state))
      if (auto guard = try_read()) co_return std::move(*guard);
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    // A parked reader is granted by the releasing side before it wakes.
    co_await detail::async_park(core, &Core::waiters, Core::kRead,
                                [c] { return c->can_read() ? (++c->readers, true) : false; },
                                asio::use_awaitable);
    co_return ReadGuard(std::move(core));
  }

  asio::awaitable<WriteGuard> write() {
    if (!cancelled(co_await asio::this_coro::cancellation_state))
      if (auto guard = try_write()) co_return std::move(*guard);
    std::shared_ptr<Core> core = core_;
    Core* c = core.get();
    co_await detail::async_park(core, &Core::waiters, Core::kWrite,
                                [c] { return c->can_write() ? (c->writer = true, true) : false; },
                                asio::use_awaitable);
    co_return WriteGuard(std::move(core));
  }

  // nullopt when the lock was not had within `limit`; the waiter leaves the
  // queue, so the readers behind it go on.
  asio::awaitable<std::optional<WriteGuard>> write_for(std::chrono::milliseconds limit) {
    using namespace asio::experimental::awaitable_operators;
    // The race runs on a strand so the timer's cancellation and the lock's
    // grant never touch the wait from two threads at once.
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    asio::steady_timer timer(strand, limit);
    auto won = co_await asio::co_spawn(strand, write() || timer.async_wait(asio::use_awaitable),
                                       asio::use_awaitable);
    if (won.index() == 0) co_return std::move(std::get<0>(won));
    co_return std::nullopt;
  }

  std::optional<ReadGuard> try_read() {
    std::lock_guard lock(core_->mutex);
    if (!core_->can_read()) return std::nullopt;
    ++core_->readers;
    return ReadGuard(core_);
  }

  std::optional<WriteGuard> try_write() {
    std::lock_guard lock(core_->mutex);
    if (!core_->can_write()) return std::nullopt;
    core_->writer = true;
    return WriteGuard(core_);
  }

 private:
  // A cancelled caller takes the slow path, which reports the cancellation.
  static bool cancelled(const asio::cancellation_state& state) {
    return state.cancelled() != asio::cancellation_type::none;
  }

  std::shared_ptr<Core> core_;
};

}  // namespace sorn::async
