#pragma once
// The two steps of opening the DevTools socket: the /json/version GET and
// the WebSocket dial; the GET also serves other DevTools HTTP paths
// (/json/list). Both send Host "127.0.0.1:{port}" and no Origin (Chromium
// builds the debugger URL from Host and refuses an Origin), and both are
// bounded by time-outs.
#include "sorn/src/cdp/client_error.hpp"
#include "sorn/src/cdp/connection.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/buffered_read_stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::cdp {

// The WebSocket reads through a buffer of its own (kDevToolsReadBuffer): one
// socket read takes in every frame the browser has written, and the frames
// after the first are then read from memory. The WebSocket's own read buffer
// is a fixed 1536 bytes, less than one frame event.
using DevToolsStream = boost::beast::buffered_read_stream<boost::beast::tcp_stream, boost::beast::flat_buffer>;
using DevToolsSocket = boost::beast::websocket::stream<DevToolsStream>;
inline constexpr std::size_t kDevToolsReadBuffer = std::size_t{64} << 10;

// The body of GET `path` on 127.0.0.1:{port}, whatever the status, within
// `timeout`. WebSocketError "HTTP request failed: {}" when the request fails
// or times out.
boost::asio::awaitable<CdpResult<std::string>> fetch_devtools_body(std::uint16_t port, std::string path,
                                                                   std::chrono::milliseconds timeout);

// ws://127.0.0.1:{port}/path or ws://localhost:{port}/path; nullopt for
// anything else.
struct LoopbackWsUrl {
  std::uint16_t port = 0;
  std::string target;  // path and query
};
std::optional<LoopbackWsUrl> parse_loopback_ws_url(std::string_view url);

// Opens the WebSocket on `strand`; the socket comes back with no message
// size limit of Beast's own (the reader bounds each message) and
// close_timeout as its closing-handshake limit.
// WebSocketError "Connection failed: {}" on any failure.
boost::asio::awaitable<CdpResult<std::unique_ptr<DevToolsSocket>>> dial_devtools_socket(
    boost::asio::any_io_executor strand, std::string url, ConnectionOptions options);

}  // namespace sorn_lib::cdp

namespace boost::beast {

// Closing the WebSocket tears down the TCP layer under the read buffer (found
// by argument lookup, as Beast's own layers do).
template <class NextLayer, class Buffer>
void teardown(role_type role, buffered_read_stream<NextLayer, Buffer>& stream, error_code& ec) {
  using websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class NextLayer, class Buffer, class TeardownHandler>
void async_teardown(role_type role, buffered_read_stream<NextLayer, Buffer>& stream, TeardownHandler&& handler) {
  using websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace boost::beast
