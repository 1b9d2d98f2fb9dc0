#pragma once
// The listener of one server start: binds 127.0.0.1:port, accepts clients
// and starts one connection handler per client, each on its own strand.
// Ends when `socket` is closed (the server's stop) or when binding fails;
// handlers are not waited for, they watch the stop signal themselves.
#include "sorn/src/infrastructure/ws_broadcast/connection_context.hpp"
#include "sorn/src/infrastructure/ws_broadcast/listening_socket.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>

namespace sorn_lib::infrastructure::ws_broadcast {

boost::asio::awaitable<void> run_broadcast_listener(std::uint16_t port,
                                                    std::shared_ptr<ListeningSocket> socket,
                                                    ConnectionContext context);

}  // namespace sorn_lib::infrastructure::ws_broadcast
