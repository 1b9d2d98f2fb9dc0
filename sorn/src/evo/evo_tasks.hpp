#pragma once
// Starts a task of the strategy that nothing waits for (delayed checks,
// datagram sends) on a strand of its own. An exception that escapes it is
// logged, never rethrown onto a pool thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace sorn_lib::evo {

void spawn_task(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task);

}  // namespace sorn_lib::evo
