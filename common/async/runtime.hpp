#pragma once
// Runtime: one io_context run by a thread pool. Long-running work is a
// coroutine started with spawn(); code outside the pool waits for a result
// with block_on(). stop() ends the work guard, stops the context and joins
// the threads; it is safe to call more than once and from a pool thread.
// Every task runs on its own strand: its steps never overlap, and a race
// such as `co_await (op() || timer.async_wait(...))` inside it is safe.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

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
  explicit Runtime(unsigned threads = 0);  // 0 -> hardware_concurrency (at least 2)
  ~Runtime();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Executor executor();
  asio::io_context& context();
  void stop();

  // Starts a coroutine detached on the runtime (exceptions are logged, never escape).
  void spawn(asio::awaitable<void> task);

  // Runs the coroutine on the runtime and blocks the calling thread for its
  // result; an exception of the task is rethrown here. Calling it from a pool
  // thread or after stop() is a programming error (std::logic_error).
  template <class T>
  T block_on(asio::awaitable<T> task) {
    // Both would wait forever: refused loudly instead.
    if (context_.get_executor().running_in_this_thread())
      throw std::logic_error("block_on called from a runtime thread");
    if (context_.stopped()) throw std::logic_error("block_on on a stopped runtime");
    return start(std::move(task)).get();
  }
  void block_on(asio::awaitable<void> task);

  // Starts the coroutine on its own strand; the future carries its result or
  // its exception. For callers outside the pool that wait later, or with a limit.
  template <class T>
  std::future<T> start(asio::awaitable<T> task) {
    std::promise<T> promise;
    std::future<T> result = promise.get_future();
    asio::co_spawn(asio::make_strand(context_), run_into(std::move(task), std::move(promise)),
                   asio::detached);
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

  void run_pool_thread();

  asio::io_context context_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
  std::mutex stop_mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace sorn::async
