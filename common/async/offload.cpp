/*
 * Hands a job to the BlockingPool service of the awaiting coroutine's context, then resumes the
 * coroutine once the job has returned, posting the completion back from the pool thread.
 */
#include "common/async/offload.hpp"

#include "common/async/blocking_pool.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace sorn::async::detail {

namespace asio = boost::asio;

boost::asio::awaitable<void> run_on_blocking_pool(std::function<void()> job) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  // use_service creates the pool at its default size the first time a context without one needs
  // it.
  BlockingPool& pool = asio::use_service<BlockingPool>(asio::query(executor, asio::execution::context));
  // The initiation runs while this coroutine's frame is suspended and still alive, so its
  // by-reference captures stay valid; job is moved into the posted lambda.
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [&pool, &executor, &job](auto handler) {
        // The way back holds work on the task's context, so it keeps
        // running while nothing but this job is outstanding.
        auto back = asio::prefer(asio::get_associated_executor(handler, executor),
                                 asio::execution::outstanding_work.tracked);
        asio::post(pool.executor(),
                   [job = std::move(job), handler = std::move(handler), back = std::move(back)]() mutable {
                     job();
                     asio::post(back, std::move(handler));
                   });
      },
      asio::use_awaitable);
}

}  // namespace sorn::async::detail
