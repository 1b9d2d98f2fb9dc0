#pragma once
// One thread that runs calls one after another, in the order they were
// queued, and hands each result back to the task that awaits it. Each of the
// board's sockets has one: connecting and sending block for up to their
// time-outs, so they run neither on the window's thread nor on the runtime,
// and the calls of one socket keep the order in which the page made them.
#include "common/async/oneshot.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace sorn_ruvu_lib::net {

class CommandQueue {
 public:
  CommandQueue() = default;
  ~CommandQueue() { stop(); }
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Queues `work` at once, behind every call queued before; the awaitable
  // gives its result on `executor`, or nullopt when the queue was stopped
  // before the call ran. Not a coroutine itself, so the call is queued
  // before the awaiting task first suspends.
  template <class Work>
  boost::asio::awaitable<std::optional<std::invoke_result_t<Work&>>> run(sorn::async::Executor executor, Work work) {
    using T = std::invoke_result_t<Work&>;
    auto pair = sorn::async::make_oneshot<T>(std::move(executor));
    boost::asio::post(thread_, [sender = std::move(pair.sender), work = std::move(work)]() mutable {
      sender.send(work());
    });
    return receive(std::move(pair.receiver));
  }

  // Drops the calls not yet started and waits for the running one. Safe to
  // call more than once; calls queued afterwards never run.
  void stop() {
    thread_.stop();
    thread_.join();
  }

 private:
  template <class T>
  static boost::asio::awaitable<std::optional<T>> receive(sorn::async::OneShotReceiver<T> receiver) {
    co_return co_await receiver.receive();
  }

  boost::asio::thread_pool thread_{1};
};

}  // namespace sorn_ruvu_lib::net
