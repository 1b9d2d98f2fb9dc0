/*
 * Starts a detached coroutine on a new strand of the given executor, and logs any exception that
 * ends it instead of propagating it.
 */
#include "sorn/src/evo/evo_tasks.hpp"

#include "common/log/log.hpp"
#include "sorn/src/evo/evo_log.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include <exception>

namespace sorn_lib::evo {

void spawn_task(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task) {
  // Each call makes its own strand, so separately spawned tasks are not serialized against one
  // another; only the steps within one task are.
  boost::asio::co_spawn(boost::asio::make_strand(std::move(executor)), std::move(task),
                        [](std::exception_ptr failure) {
                          if (!failure) return;
                          try {
                            // Rethrowing is how the exception's type and message are reached from
                            // an exception_ptr; anything not derived from std::exception is logged
                            // as unknown.
                            std::rethrow_exception(failure);
                          } catch (const std::exception& e) {
                            SORN_LOG_ERROR(kLogTarget, "[Evo] Task failed: {}", e.what());
                          } catch (...) {
                            SORN_LOG_ERROR(kLogTarget, "[Evo] Task failed: unknown exception");
                          }
                        });
}

}  // namespace sorn_lib::evo
