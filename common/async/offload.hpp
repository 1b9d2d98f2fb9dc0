#pragma once
// offload(work): runs a call that blocks or waits long on the blocking pool
// of the awaiting task's context and resumes the task on its own executor
// (the frame thread, on the Runtime) with the call's result. An exception of
// `work` is rethrown in the task. The wait cannot be cancelled: once handed
// over, the work always runs to its end, so it must end by itself.
//
// `work` runs on another thread: it may use what it captured by value and
// what the awaiting task keeps alive for the wait, but nothing that other
// tasks on the frame thread use meanwhile without a lock.
#include <boost/asio/awaitable.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace sorn::async {

namespace detail {
// Runs `job` on the pool and resumes the caller when it has returned.
boost::asio::awaitable<void> run_on_blocking_pool(std::function<void()> job);
}  // namespace detail

template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> offload(Work work) {
  using T = std::invoke_result_t<Work&>;
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    // Named, never a temporary in the co_await (see GCC 12 in Known traps).
    std::function<void()> job = [&work, &failure] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    };
    co_await detail::run_on_blocking_pool(std::move(job));
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<T> value;
    std::function<void()> job = [&work, &value, &failure] {
      try {
        value.emplace(work());
      } catch (...) {
        failure = std::current_exception();
      }
    };
    co_await detail::run_on_blocking_pool(std::move(job));
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*value);
  }
}

}  // namespace sorn::async
