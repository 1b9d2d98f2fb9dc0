#pragma once
// The listener of one server start: binds 127.0.0.1:port, accepts clients
// and starts one connection handler per client, each on its own strand.
// Ends when `socket` is closed (the server's stop) or when binding fails;
// handlers are not waited for, they watch the stop signal themselves.
// After a failed accept it pauses (AcceptBackoff) before the next one.
#include "sorn/src/infrastructure/ws_broadcast/connection_context.hpp"
#include "sorn/src/infrastructure/ws_broadcast/listening_socket.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace sorn_lib::infrastructure::ws_broadcast {

// Waits out the pause after a failed accept.
using AcceptPause = std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)>;

// `pause` empty: the socket's own (ListeningSocket::pause); tests hold the
// listener in theirs.
boost::asio::awaitable<void> run_broadcast_listener(std::uint16_t port,
                                                    std::shared_ptr<ListeningSocket> socket,
                                                    ConnectionContext context,
                                                    AcceptPause pause = {});

}  // namespace sorn_lib::infrastructure::ws_broadcast
