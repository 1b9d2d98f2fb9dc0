#pragma once
// One accepted client, from handshake to close: the WebSocket handshake
// (Origin checked, bounded in time), the greeting with the kept texts in
// order (table list, balance, strategy info, every table's shoe), then the
// live stream of signal texts while the client's "msg" and "bet" requests are
// served. Ends on the client's close or error, a failed send, or the stop
// signal, which closes the connection with a close frame.
#include "sorn/src/infrastructure/ws_broadcast/connection_context.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>

namespace sorn_lib::infrastructure::ws_broadcast {

// `outbox` joined the fanout when the connection was accepted, so nothing
// broadcast during the handshake and greeting is lost; the handler makes it
// leave when it ends. The socket's executor must be a strand: the handler's
// halves share the stream through it, and the outbox wakes the writer there.
boost::asio::awaitable<void> handle_broadcast_client(boost::asio::ip::tcp::socket socket,
                                                     std::string peer,
                                                     std::shared_ptr<ClientOutbox> outbox,
                                                     ConnectionContext context);

}  // namespace sorn_lib::infrastructure::ws_broadcast
