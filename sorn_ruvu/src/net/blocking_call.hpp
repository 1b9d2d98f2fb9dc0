#pragma once
// Runs a blocking call (a libcurl transfer with no time-out) on a thread of
// its own, so it never holds a runtime thread, and resumes the awaiting
// coroutine with the result on its executor. Threads are kept and joined by
// join_blocking_calls() at the end of the process.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace sorn_ruvu_lib::net {

// Takes ownership of a started thread (finished ones are reaped on the way).
void adopt_blocking_thread(std::thread thread, std::shared_ptr<std::atomic<bool>> finished);
// Waits for every adopted thread.
void join_blocking_calls();

template <class T, class Work>
boost::asio::awaitable<T> run_blocking(Work work) {
  auto executor = co_await boost::asio::this_coro::executor;
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(T)>(
      [executor](auto handler, Work work) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([executor, finished, handler = std::move(handler), work = std::move(work)]() mutable {
          T result = work();
          boost::asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
            std::move(handler)(std::move(result));
          });
          finished->store(true);
        });
        adopt_blocking_thread(std::move(thread), std::move(finished));
      },
      boost::asio::use_awaitable, std::move(work));
}

}  // namespace sorn_ruvu_lib::net
