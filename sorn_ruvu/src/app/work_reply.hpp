#pragma once
// The reply of a command whose work runs on threads of the board's own (a
// socket's command thread, the transfer threads): the work's text is the
// reply and its failure rejects the call. The work is queued before the
// task first suspends, so one socket's calls keep the order they came in.
#include "common/shell/reply.hpp"
#include "sorn_ruvu/src/net/work_threads.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <utility>

namespace sorn_ruvu_lib::app {

template <class Work>
boost::asio::awaitable<sorn::shell::Reply> work_reply(net::WorkThreads& threads, Work work) {
  auto executor = co_await boost::asio::this_coro::executor;
  auto done = co_await threads.run(executor, std::move(work));
  if (!done.ok()) co_return std::move(done).take_error();
  co_return sorn::shell::text_reply(*done);
}

}  // namespace sorn_ruvu_lib::app
