#pragma once
// Runtime: the frame thread and the blocking pool.
//
// One io_context (concurrency hint 1) is run by one thread, the frame
// thread. Every task started with spawn() or start(), and every socket and
// timer made on executor(), runs there, one handler at a time: tasks need no
// strand, and a hop from one task to another is a post on the same thread,
// never a wake-up of another one. Nothing on the frame thread may block or
// wait synchronously; such calls go to the blocking pool (a few threads of
// their own) with `co_await offload(work)` (offload.hpp), which resumes the
// task on the frame thread.
//
// Code outside the runtime (the main thread, the driver's reader, a test)
// waits for a task with block_on(). stop() ends the work guard, stops the
// context, joins the frame thread and the blocking pool; it is safe to call
// more than once and from a runtime thread.
#include "common/async/blocking_pool.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorn::async {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;

class Runtime {
 public:
  // `blocking_threads`: size of the blocking pool (0 -> BlockingPool's default).
  explicit Runtime(unsigned blocking_threads = 0);
  ~Runtime();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The frame thread's executor.
  Executor executor();
  asio::io_context& context();
  BlockingPool& blocking_pool() { return blocking_; }
  void stop();

  // True on the frame thread.
  bool on_frame_thread() { return context_.get_executor().running_in_this_thread(); }

  // Starts a coroutine detached on the runtime (exceptions are logged, never escape).
  void spawn(asio::awaitable<void> task);

  // Runs the coroutine on the runtime and blocks the calling thread for its
  // result; an exception of the task is rethrown here. Calling it from the
  // frame thread or after stop() is a programming error (std::logic_error).
  template <class T>
  T block_on(asio::awaitable<T> task) {
    // Both would wait forever: refused loudly instead.
    if (on_frame_thread()) throw std::logic_error("block_on called from a runtime thread");
    if (context_.stopped()) throw std::logic_error("block_on on a stopped runtime");
    return start(std::move(task)).get();
  }
  void block_on(asio::awaitable<void> task);

  // Starts the coroutine; the future carries its result or its exception.
  // For callers outside the runtime that wait later, or with a limit.
  template <class T>
  std::future<T> start(asio::awaitable<T> task) {
    std::promise<T> promise;
    std::future<T> result = promise.get_future();
    asio::co_spawn(context_, run_into(std::move(task), std::move(promise)), asio::detached);
    return result;
  }

 private:
  template <class T>
  static asio::awaitable<void> run_into(asio::awaitable<T> task, std::promise<T> promise) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        promise.set_value();
      } else {
        promise.set_value(co_await std::move(task));
      }
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  }

  void run_frame_thread();

  asio::io_context context_{1};
  BlockingPool& blocking_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
  std::mutex stop_mutex_;
  std::vector<std::thread> threads_;  // the frame thread, until joined
};

}  // namespace sorn::async
