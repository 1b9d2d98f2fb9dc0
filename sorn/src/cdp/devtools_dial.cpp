#include "sorn/src/cdp/devtools_dial.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include <charconv>

namespace sorn_lib::cdp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

// With as_tuple, each awaited operation hands back its error code (and byte count) as values, so
// each failure takes the `co_return failed(...)` branch instead of unwinding.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::address_v4::loopback(), port}; }

std::string host_header(std::uint16_t port) { return fmt::format("127.0.0.1:{}", port); }

}  // namespace

asio::awaitable<CdpResult<std::string>> fetch_devtools_body(std::uint16_t port, std::string path,
                                                            std::chrono::milliseconds timeout) {
  auto failed = [](const boost::system::error_code& ec) {
    return CdpClientError::websocket("HTTP request failed: " + ec.message());
  };
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  // One deadline for connect, write and read together: the expiry is set once and not renewed, so
  // the steps share the whole `timeout` between them.
  stream.expires_after(timeout);
  if (auto [ec] = co_await stream.async_connect(loopback(port), kTuple); ec) co_return failed(ec);

  // Version 11 means HTTP/1.1, which requires the Host header set on the next line.
  http::request<http::empty_body> request{http::verb::get, path, 11};
  request.set(http::field::host, host_header(port));
  if (auto [ec, n] = co_await http::async_write(stream, request, kTuple); ec) co_return failed(ec);

  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  // A 404 or 500 reply still reaches the body; only a transport error or the deadline counts as
  // failure.
  if (auto [ec, n] = co_await http::async_read(stream, buffer, response, kTuple); ec)
    co_return failed(ec);
  // Shutdown errors are ignored: the body is already read, and a peer that has already closed must
  // not turn a success into a failure.
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  co_return std::move(response.body());
}

std::optional<LoopbackWsUrl> parse_loopback_ws_url(std::string_view url) {
  constexpr std::string_view scheme = "ws://";
  if (!url.starts_with(scheme)) return std::nullopt;
  url.remove_prefix(scheme.size());
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = url.substr(0, colon);
  if (host != "127.0.0.1" && host != "localhost") return std::nullopt;
  url.remove_prefix(colon + 1);
  const auto slash = url.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view digits = url.substr(0, slash);
  unsigned port = 0;
  const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // from_chars must consume every digit, so "92x2" fails; the range check keeps the cast to
  // uint16_t lossless.
  if (err != std::errc{} || end != digits.data() + digits.size() || port == 0 || port > 65535)
    return std::nullopt;
  return LoopbackWsUrl{static_cast<std::uint16_t>(port), std::string(url.substr(slash))};
}

asio::awaitable<CdpResult<std::unique_ptr<DevToolsSocket>>> dial_devtools_socket(
    asio::any_io_executor strand, std::string url, ConnectionOptions options) {
  auto failed = [](std::string_view why) {
    return CdpClientError::websocket(fmt::format("Connection failed: {}", why));
  };
  const auto target = parse_loopback_ws_url(url);
  if (!target) co_return failed(fmt::format("not a loopback ws:// debugger URL: {}", url));

  // The socket is built on `strand`, so its completion handlers run there.
  auto socket = std::make_unique<DevToolsSocket>(strand);
  // Reserved up front: reads are sized by the room the buffer has.
  socket->next_layer().capacity(kDevToolsReadBuffer);
  socket->next_layer().buffer().reserve(kDevToolsReadBuffer);
  auto& tcp_layer = beast::get_lowest_layer(*socket);
  // handshake_timeout first bounds the TCP connect through the tcp_stream timer.
  tcp_layer.expires_after(options.handshake_timeout);
  if (auto [ec] = co_await tcp_layer.async_connect(loopback(target->port), kTuple); ec)
    co_return failed(ec.message());
  // From here the WebSocket's own timer governs; the TCP layer's would cut
  // the open socket later.
  tcp_layer.expires_never();
  // An idle timeout of none() with keep-alive pings off means an open connection is never dropped
  // for silence; only the handshake is bounded.
  socket->set_option(websocket::stream_base::timeout{options.handshake_timeout,
                                                     websocket::stream_base::none(), false});
  // The reader enforces options.read_message_max itself, message by
  // message: Beast's own limit would fail the whole stream on one message.
  socket->read_message_max(0);
  if (auto [ec] = co_await socket->async_handshake(host_header(target->port), target->target, kTuple);
      ec)
    co_return failed(ec.message());
  // The same option bounds the closing handshake.
  socket->set_option(websocket::stream_base::timeout{options.close_timeout,
                                                     websocket::stream_base::none(), false});
  // Outgoing messages go out as text frames, the form CDP's JSON commands take.
  socket->text(true);
  co_return std::move(socket);
}

}  // namespace sorn_lib::cdp
