/*
 * Launches a detached coroutine on a serial executor wrapped around the given one, and logs any
 * exception the coroutine ends with as an error.
 */
#include "sorn/src/analyzer/strategy/strategy_tasks.hpp"

#include "common/async/serial_executor.hpp"
#include "common/core/exception_text.hpp"
#include "common/log/log.hpp"

#include <boost/asio/co_spawn.hpp>

#include <exception>

namespace sorn_lib::analyzer::strategy {

void spawn_task(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task, std::string_view tag,
                std::string_view log_target) {
  boost::asio::co_spawn(sorn::async::serial_executor(std::move(executor)), std::move(task),
                        [tag, log_target](std::exception_ptr failure) {
                          // A null exception_ptr means the task finished normally, so nothing is
                          // logged.
                          if (failure)
                            SORN_LOG_ERROR(log_target, "{} Task failed: {}", tag, sorn::exception_text(failure));
                        });
}

}  // namespace sorn_lib::analyzer::strategy
