/*
 * Hands a coroutine to co_spawn on the given executor with a completion handler. That handler logs
 * the text of any exception escaping the task under the signal server's log target, so a failed
 * detached task leaves a log line.
 */
#include "sorn/src/infrastructure/ws_broadcast/spawn_detached.hpp"

#include "common/core/exception_text.hpp"
#include "common/log/log.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <boost/asio/co_spawn.hpp>

#include <exception>

namespace sorn_lib::infrastructure::ws_broadcast {

void spawn_detached(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task) {
  boost::asio::co_spawn(std::move(executor), std::move(task), [](std::exception_ptr failure) {
    if (failure) SORN_LOG_ERROR(kLogTarget, "[WsBroadcast] Task failed: {}", sorn::exception_text(failure));
  });
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
