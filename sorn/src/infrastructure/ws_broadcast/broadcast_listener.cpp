#include "sorn/src/infrastructure/ws_broadcast/broadcast_listener.hpp"

#include "common/async/serial_executor.hpp"
#include "common/log/log.hpp"
#include "sorn/src/infrastructure/ws_broadcast/accept_backoff.hpp"
#include "sorn/src/infrastructure/ws_broadcast/broadcast_client.hpp"
#include "sorn/src/infrastructure/ws_broadcast/spawn_detached.hpp"

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include <string>

namespace sorn_lib::infrastructure::ws_broadcast {

namespace asio = boost::asio;

namespace {

std::string address_text(const asio::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return "unknown";
  return peer.address().to_string() + ":" + std::to_string(peer.port());
}

}  // namespace

asio::awaitable<void> run_broadcast_listener(std::uint16_t port,
                                             std::shared_ptr<ListeningSocket> socket,
                                             ConnectionContext context,
                                             AcceptPause pause) {
  const auto executor = co_await asio::this_coro::executor;
  const std::string address = "127.0.0.1:" + std::to_string(port);

  if (const auto ec = socket->open(port)) {
    // Stopped before the bind: nothing was listening.
    if (ec == asio::error::operation_aborted) co_return;
    SORN_LOG_ERROR(kLogTarget, "[WsBroadcast] Failed to bind on {}: {}", address, ec.message());
    co_return;
  }
  SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Server listening on {}", address);

  AcceptBackoff backoff;
  for (;;) {
    auto [ec, client] = co_await socket->accept(sorn::async::serial_executor(executor));
    if (socket->is_closed()) break;
    if (ec) {
      // Out of descriptors the next accept fails at once too: one line per
      // burst, and a pause before each retry.
      const auto wait = backoff.failed();
      if (wait.starts_burst) SORN_LOG_ERROR(kLogTarget, "[WsBroadcast] Accept failed: {}", ec.message());
      if (pause) {
        co_await pause(wait.length);
      } else {
        co_await socket->pause(wait.length);
      }
      continue;
    }
    if (const auto failures = backoff.succeeded(); failures > 0)
      SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Accepting again after {} failed accepts", failures);
    // Signals are small and latency is the point: no waiting for the
    // client's delayed ack before the next one goes out.
    boost::system::error_code no_delay_ec;
    client.set_option(asio::ip::tcp::no_delay(true), no_delay_ec);
    std::string peer = address_text(client);
    SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Client connected: {}", peer);
    // Joined before the handshake: what is broadcast meanwhile waits.
    auto client_executor = client.get_executor();
    auto outbox = std::make_shared<ClientOutbox>(client_executor);
    context.signals->join(context.run, outbox);
    spawn_detached(client_executor, handle_broadcast_client(std::move(client), std::move(peer),
                                                            std::move(outbox), context));
  }
  SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Server shutting down");
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
