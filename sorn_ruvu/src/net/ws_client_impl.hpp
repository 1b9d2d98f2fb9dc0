#pragma once
// Private to the WebSocket client: the Beast streams behind WsClientSocket.
// Each connection owns a small io_context that only the caller's thread runs
// (under the owner's lock), so a read that runs out of time can stay
// outstanding and finish a partly received frame on the next call.
#include "sorn_ruvu/src/net/ws_client_socket.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace sorn_ruvu_lib::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using Clock = std::chrono::steady_clock;
using HandshakeResponse = beast::http::response<beast::http::string_body>;

// Runs `ioc` on this thread until `done` or the deadline; true when done.
bool run_until(asio::io_context& ioc, const bool& done, Clock::time_point deadline);

// The client's description of a failure: "IO error: ...", "TLS error: ...",
// "HTTP error: 302 Found", "WebSocket protocol error: ...".
std::string describe_failure(const boost::system::error_code& ec, const HandshakeResponse* response = nullptr);

struct WsClientSocket::Impl {
  asio::io_context ioc{1};
  std::chrono::milliseconds read_timeout{100};

  virtual ~Impl() = default;
  virtual WsClientSocket::Stream stream() const = 0;
  virtual WsClientSocket::ReadOutcome read() = 0;
  virtual sorn::Result<void> send_text(std::string_view message, std::chrono::milliseconds limit) = 0;
  virtual void close() = 0;
};

template <class NextLayer>
struct ImplOf final : WsClientSocket::Impl {
  websocket::stream<NextLayer> ws;
  beast::flat_buffer buffer;
  bool read_pending = false;
  bool read_done = false;
  boost::system::error_code read_error;

  ImplOf() : ws(ioc) {}
  explicit ImplOf(asio::ssl::context& context) : ws(ioc, context) {}

  ~ImplOf() override {
    shut_down();
    // Lets the aborted operations finish while the stream still exists.
    ioc.restart();
    ioc.run_for(std::chrono::milliseconds(100));
  }

  beast::tcp_stream& tcp() { return beast::get_lowest_layer(ws); }

  void shut_down() {
    boost::system::error_code ignored;
    tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    tcp().socket().close(ignored);
  }

  WsClientSocket::Stream stream() const override {
    if constexpr (std::is_same_v<NextLayer, beast::tcp_stream>) return WsClientSocket::Stream::plain;
    else return WsClientSocket::Stream::tls;
  }

  void start_read() {
    read_pending = true;
    ws.async_read(buffer, [this](boost::system::error_code ec, std::size_t) {
      read_pending = false;
      read_done = true;
      read_error = ec;
    });
  }

  WsClientSocket::ReadOutcome read() override {
    using Kind = WsClientSocket::ReadOutcome::Kind;
    if (!read_pending && !read_done) start_read();
    if (!run_until(ioc, read_done, Clock::now() + read_timeout)) return {Kind::timeout, {}};
    read_done = false;
    if (read_error) {
      if (read_error == websocket::error::closed) return {Kind::closed, {}};
      return {Kind::failed, describe_failure(read_error)};
    }
    WsClientSocket::ReadOutcome outcome{ws.got_text() ? Kind::text : Kind::binary, beast::buffers_to_string(buffer.data())};
    buffer.consume(buffer.size());
    return outcome;
  }

  sorn::Result<void> send_text(std::string_view message, std::chrono::milliseconds limit) override {
    bool done = false;
    boost::system::error_code error;
    ws.text(true);
    ws.async_write(asio::buffer(message.data(), message.size()), [&](boost::system::error_code ec, std::size_t) {
      done = true;
      error = ec;
    });
    if (!run_until(ioc, done, Clock::now() + limit)) {
      // A peer that takes no data: the connection is given up.
      shut_down();
      run_until(ioc, done, Clock::time_point::max());
      return sorn::fail("IO error: " + std::make_error_code(std::errc::timed_out).message());
    }
    if (error) return sorn::fail(describe_failure(error));
    return sorn::success();
  }

  void close() override {
    bool done = false;
    ws.async_close(websocket::close_reason{}, [&](boost::system::error_code) { done = true; });
    // The Close frame goes out at once; the peer's answer is not waited for long.
    run_until(ioc, done, Clock::now() + std::chrono::milliseconds(250));
    shut_down();
    run_until(ioc, done, Clock::time_point::max());
  }
};

using PlainImpl = ImplOf<beast::tcp_stream>;
using TlsImpl = ImplOf<asio::ssl::stream<beast::tcp_stream>>;

}  // namespace sorn_ruvu_lib::net
