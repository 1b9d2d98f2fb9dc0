#pragma once
// Runs a blocking call (a libcurl transfer with no time-out) on a thread of
// its own, so it never holds a runtime thread, and hands the result to the
// awaiting coroutine through a one-shot. Threads are kept and joined by
// join_blocking_calls() at the end of the process.
#include "common/async/oneshot.hpp"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace sorn_ruvu_lib::net {

// Takes ownership of a started thread (finished ones are reaped on the way).
void adopt_blocking_thread(std::thread thread, std::shared_ptr<std::atomic<bool>> finished);
// Waits for every adopted thread.
void join_blocking_calls();

template <class T>
boost::asio::awaitable<T> receive_or(sorn::async::OneShotReceiver<T> receiver, T fallback) {
  auto result = co_await receiver.receive();
  co_return result ? std::move(*result) : std::move(fallback);
}

// Starts `work` at once on its own thread; the awaitable gives its result, or
// `fallback` if the thread ends without one. Not a coroutine itself, so
// `work` is moved straight into the thread.
template <class T, class Work>
boost::asio::awaitable<T> run_blocking(sorn::async::Executor executor, Work work, T fallback) {
  auto pair = sorn::async::make_oneshot<T>(executor);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([finished, sender = std::move(pair.sender), work = std::move(work)]() mutable {
    sender.send(work());
    finished->store(true);
  });
  adopt_blocking_thread(std::move(thread), std::move(finished));
  return receive_or(std::move(pair.receiver), std::move(fallback));
}

}  // namespace sorn_ruvu_lib::net
