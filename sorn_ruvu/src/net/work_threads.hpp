#pragma once
// Threads of the board's own for calls that block for seconds: each of the
// board's sockets has one thread (connecting and sending block for up to
// their time-outs, and the calls of one socket keep the order in which the
// page made them), the HTTP transfers share a few. Such calls run neither on
// the window's thread nor on the runtime's blocking pool, so nothing else
// waits behind them.
#include "common/async/oneshot.hpp"
#include "common/core/exception_text.hpp"
#include "common/core/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

namespace sorn_ruvu_lib::net {

namespace detail {
template <class T>
struct AsResult {
  using type = sorn::Result<T>;
};
template <class T>
struct AsResult<sorn::Result<T>> {
  using type = sorn::Result<T>;
};
}  // namespace detail

// What a call of `Work` hands back: its own Result, or its value in one.
template <class Work>
using WorkResult = typename detail::AsResult<std::invoke_result_t<Work&>>::type;

// The failure of a call that never ran: only at the end of the process.
inline constexpr const char* kAbandoned = "the command was abandoned";

class WorkThreads {
 public:
  // With one thread, calls run one after another in the order queued.
  explicit WorkThreads(std::size_t threads) : pool_(threads) {}
  ~WorkThreads() { stop(); }
  WorkThreads(const WorkThreads&) = delete;
  WorkThreads& operator=(const WorkThreads&) = delete;

  // Queues `work` at once; the awaitable gives its result on `executor`. A
  // call that throws (a thread that cannot be started, memory run out) fails
  // with the exception's text instead of ending the process; one dropped
  // unstarted by stop() fails with kAbandoned. Not a coroutine itself, so
  // the call is queued before the awaiting task first suspends.
  template <class Work>
  boost::asio::awaitable<WorkResult<Work>> run(sorn::async::Executor executor, Work work) {
    using R = WorkResult<Work>;
    auto pair = sorn::async::make_oneshot<R>(std::move(executor));
    boost::asio::post(pool_, [sender = std::move(pair.sender), work = std::move(work)]() mutable {
      try {
        sender.send(R(work()));
      } catch (...) {
        // The failure's text needs memory too; with none left the call ends
        // unanswered and its awaiter reads kAbandoned.
        try {
          sender.send(R(sorn::fail(sorn::exception_text(std::current_exception()))));
        } catch (...) {
        }
      }
    });
    return receive(std::move(pair.receiver));
  }

  // Drops the calls not yet started and waits for the running ones. Safe to
  // call more than once; calls queued afterwards never run.
  void stop() {
    pool_.stop();
    pool_.join();
  }

 private:
  template <class R>
  static boost::asio::awaitable<R> receive(sorn::async::OneShotReceiver<R> receiver) {
    auto done = co_await receiver.receive();
    if (!done) co_return sorn::fail(kAbandoned);
    co_return std::move(*done);
  }

  boost::asio::thread_pool pool_;
};

}  // namespace sorn_ruvu_lib::net
