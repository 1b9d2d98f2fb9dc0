/*
 * Pumps each connection's private io_context on the calling thread until a completion handler
 * reports done, and turns Beast, TLS and system error codes into the client's texts.
 * WsClientSocket's methods forward to whichever Impl it was built with.
 */
#include "sorn_ruvu/src/net/ws_client_socket.hpp"

#include "sorn_ruvu/src/net/ws_client_impl.hpp"
#include "sorn_ruvu/src/net/status_text.hpp"

#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <fmt/format.h>

namespace sorn_ruvu_lib::net {

bool run_until(asio::io_context& ioc, const bool& done, Clock::time_point deadline) {
  // The restart is needed because a context that ran out of work or was stopped in an earlier call
  // would otherwise return at once from run_one_until.
  ioc.restart();
  while (!done) {
    if (ioc.run_one_until(deadline) == 0) {
      if (done) break;
      // A zero return means no handler ran. The result is false when the context has no work left
      // or the deadline has passed; otherwise the loop waits again.
      if (ioc.stopped() || Clock::now() >= deadline) return false;
    }
  }
  return true;
}

std::string describe_failure(const boost::system::error_code& ec, const HandshakeResponse* response) {
  // Only the handshake's response can name a refusal: a 302 reply gives HTTP error: 302 Found
  // through status_text.
  if (ec == websocket::error::upgrade_declined && response != nullptr) {
    return "HTTP error: " + status_text(response->result_int());
  }
  if (ec.category() == websocket::make_error_code(websocket::error::closed).category()) {
    if (ec == websocket::error::closed) return "Trying to work with closed connection";
    if (ec == websocket::error::no_connection_upgrade || ec == websocket::error::no_connection)
      return "WebSocket protocol error: No \"Connection: upgrade\" header";
    if (ec == websocket::error::no_upgrade_websocket || ec == websocket::error::no_upgrade)
      return "WebSocket protocol error: No \"Upgrade: websocket\" header";
    if (ec == websocket::error::bad_sec_accept || ec == websocket::error::no_sec_accept)
      return "WebSocket protocol error: Key mismatch in \"Sec-WebSocket-Accept\" header";
    return "WebSocket protocol error: " + ec.message();
  }
  if (ec.category() == asio::error::get_ssl_category() || ec.category() == asio::ssl::error::get_stream_category())
    return "TLS error: " + ec.message();
  // Beast's own time-out is reported with the same text as send_text's time-out.
  if (ec == beast::error::timeout) return "IO error: " + std::make_error_code(std::errc::timed_out).message();
  return "IO error: " + ec.message();
}

WsClientSocket::WsClientSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WsClientSocket::~WsClientSocket() = default;

WsClientSocket::Stream WsClientSocket::stream() const { return impl_->stream(); }
void WsClientSocket::set_read_timeout(std::chrono::milliseconds limit) { impl_->read_timeout = limit; }
WsClientSocket::ReadOutcome WsClientSocket::read() { return impl_->read(); }
sorn::Result<void> WsClientSocket::send_text(std::string_view message, std::chrono::milliseconds limit) {
  return impl_->send_text(message, limit);
}
void WsClientSocket::close() { impl_->close(); }

}  // namespace sorn_ruvu_lib::net
