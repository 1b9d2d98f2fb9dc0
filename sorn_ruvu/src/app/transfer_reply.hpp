#pragma once
// The reply of a command whose work is a transfer: run on the board's
// transfer threads, its text (an error envelope included) is the reply and
// its failure rejects the call.
#include "common/shell/reply.hpp"
#include "sorn_ruvu/src/net/work_threads.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <utility>

namespace sorn_ruvu_lib::app {

template <class Work>
boost::asio::awaitable<sorn::shell::Reply> transfer_reply(net::WorkThreads& transfers, Work work) {
  auto executor = co_await boost::asio::this_coro::executor;
  auto done = co_await transfers.run(executor, std::move(work));
  if (!done.ok()) co_return std::move(done).take_error();
  co_return sorn::shell::text_reply(*done);
}

}  // namespace sorn_ruvu_lib::app
