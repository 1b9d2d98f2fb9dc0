#pragma once
// Starts a task of the strategy that nothing waits for (delayed checks,
// datagram sends) on a strand of its own. An exception that escapes it is
// logged under the strategy's tag and target, never rethrown onto a pool
// thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <string_view>

namespace sorn_lib::analyzer::strategy {

// `tag` and `log_target` must outlive the task (literals).
void spawn_task(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task, std::string_view tag,
                std::string_view log_target);

}  // namespace sorn_lib::analyzer::strategy
