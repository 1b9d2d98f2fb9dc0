#pragma once
// Starts a task of the signal server that nothing waits for. An exception
// that escapes it is logged, never rethrown onto a pool thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace sorn_lib::infrastructure::ws_broadcast {

void spawn_detached(boost::asio::any_io_executor executor, boost::asio::awaitable<void> task);

}  // namespace sorn_lib::infrastructure::ws_broadcast
