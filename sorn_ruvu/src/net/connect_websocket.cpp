/*
 * Opens a WebSocket client socket by one of two paths, chosen by the URL prefix. The secure path
 * builds a request URI, uses TLS with ALPN and makes one handshake. The plain path parses the URL
 * and retries on a 3xx Location up to kMaxRedirects times. Both run resolve, TCP connect, an
 * optional TLS handshake and the WebSocket handshake in turn on the impl's io_context, driving
 * each asynchronous step with run_until until its flag is set. The stream expiry bounds connect
 * and handshakes, while resolution uses its own cancel. On success the impl passes into a
 * WsClientSocket.
 */
#include "sorn_ruvu/src/net/connect_websocket.hpp"

#include "sorn_ruvu/src/net/ws_client_impl.hpp"
#include "sorn_ruvu/src/net/ws_url.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include <algorithm>

namespace sorn_ruvu_lib::net {
namespace {

using tcp = asio::ip::tcp;
using Socket = std::unique_ptr<WsClientSocket>;

// Counts followed redirects. With the check in connect_plain, attempts with redirects 0 to 2 may
// follow a Location, so there are at most 3 redirects and 4 attempts.
constexpr int kMaxRedirects = 3;

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  // make_address accepts IPv4 and IPv6 literals, so any parse error means the host is a name.
  asio::ip::make_address(host, ec);
  return !ec;
}

bool is_visible_ascii(std::string_view text) {
  // Only tab and printable ASCII pass, so a Location with control or non-ASCII bytes is not
  // followed.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
}

// Verified TLS: system roots (SSL_CERT_FILE honoured), TLS 1.2 or later.
// The stream's SSL object keeps its own reference to the context.
sorn::Result<asio::ssl::context> build_tls(bool alpn) {
  asio::ssl::context context(asio::ssl::context::tls_client);
  boost::system::error_code ec;
  context.set_default_verify_paths(ec);
  // Verification is switched on only if the roots loaded, and either failure returns the error's
  // message.
  if (!ec) context.set_verify_mode(asio::ssl::verify_peer, ec);
  if (ec) return sorn::fail(ec.message());
  SSL_CTX* native = context.native_handle();
  // OpenSSL reports success here as 1.
  if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1) return sorn::fail("cannot set TLS 1.2 minimum");
  if (alpn) {
    static constexpr unsigned char kAlpn[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    // This call reports success as 0, the reverse of the call above.
    if (SSL_CTX_set_alpn_protos(native, kAlpn, sizeof kAlpn) != 0) return sorn::fail("cannot set ALPN");
  }
  return context;
}

// SNI and the host-name check for one TLS stream.
sorn::Result<void> prepare_tls_stream(TlsImpl& impl, const std::string& host) {
  auto& ssl_stream = impl.ws.next_layer();
  // The server name is not sent for IP literals, which TLS server names may not carry. The
  // host-name check below still applies to them.
  if (!is_ip_literal(host) && SSL_set_tlsext_host_name(ssl_stream.native_handle(), host.c_str()) != 1)
    return sorn::fail("cannot set the server name");
  ssl_stream.set_verify_callback(asio::ssl::host_name_verification(host));
  return sorn::success();
}

// Name resolution, bounded like the other steps. Errors are the system's text.
sorn::Result<tcp::resolver::results_type> resolve(asio::io_context& ioc, const std::string& host, std::uint16_t port,
                                                 std::chrono::milliseconds limit) {
  tcp::resolver resolver(ioc);
  bool done = false;
  boost::system::error_code error;
  tcp::resolver::results_type results;
  resolver.async_resolve(host, std::to_string(port), [&](boost::system::error_code ec, tcp::resolver::results_type r) {
    done = true;
    error = ec;
    results = std::move(r);
  });
  // If the limit passes first, the lookup is cancelled and the context is then run without a
  // deadline until the handler has run, because the handler writes to locals of this frame. The
  // message is the system's time-out text, not the cancel error.
  if (!run_until(ioc, done, Clock::now() + limit)) {
    resolver.cancel();
    run_until(ioc, done, Clock::time_point::max());
    return sorn::fail(std::make_error_code(std::errc::timed_out).message());
  }
  if (error) return sorn::fail(error.message());
  return results;
}

template <class Impl>
boost::system::error_code connect_tcp(Impl& impl, const tcp::resolver::results_type& endpoints,
                                      std::chrono::milliseconds limit) {
  bool done = false;
  boost::system::error_code error;
  // The stream expiry bounds the operation itself, so the wait below needs no deadline.
  impl.tcp().expires_after(limit);
  // The endpoints are tried in turn until one connects, all under the same expiry.
  impl.tcp().async_connect(endpoints, [&](boost::system::error_code ec, const tcp::endpoint&) {
    done = true;
    error = ec;
  });
  run_until(impl.ioc, done, Clock::time_point::max());
  return error;
}

boost::system::error_code tls_handshake(TlsImpl& impl, std::chrono::milliseconds limit) {
  bool done = false;
  boost::system::error_code error;
  impl.tcp().expires_after(limit);
  impl.ws.next_layer().async_handshake(asio::ssl::stream_base::client, [&](boost::system::error_code ec) {
    done = true;
    error = ec;
  });
  run_until(impl.ioc, done, Clock::time_point::max());
  return error;
}

template <class Impl>
boost::system::error_code ws_handshake(Impl& impl, const std::string& host_header, const std::string& target,
                                       HandshakeResponse& response, std::chrono::milliseconds limit) {
  bool done = false;
  boost::system::error_code error;
  impl.tcp().expires_after(limit);
  impl.ws.async_handshake(response, host_header, target, [&](boost::system::error_code ec) {
    done = true;
    error = ec;
  });
  run_until(impl.ioc, done, Clock::time_point::max());
  // The expiry is cleared whatever the outcome, so the limit does not cut later reads and writes
  // on the open socket.
  impl.tcp().expires_never();
  return error;
}

// One attempt of the plain path. Fills `location` when the server redirects.
template <class Impl>
sorn::Result<Socket> attempt(std::unique_ptr<Impl> impl, const ParsedUrl& url, const std::string& host_header,
                             std::chrono::milliseconds limit, std::optional<std::string>& location) {
  auto endpoints = resolve(impl->ioc, url.host, url.port, limit);
  if (!endpoints.ok()) return sorn::fail("IO error: " + endpoints.error());
  // The connect error's cause is dropped, and the message names the URL only.
  if (connect_tcp(*impl, *endpoints, limit)) return sorn::fail("URL error: Unable to connect to " + url.text);
  // Disables Nagle's algorithm so small frames go out at once.
  impl->tcp().socket().set_option(tcp::no_delay(true));
  // The TLS steps are compiled only for TlsImpl.
  if constexpr (std::is_same_v<Impl, TlsImpl>) {
    if (auto prepared = prepare_tls_stream(*impl, url.host); !prepared.ok())
      return sorn::fail("TLS error: " + prepared.error());
    if (auto ec = tls_handshake(*impl, limit)) return sorn::fail(describe_failure(ec));
  }
  HandshakeResponse response;
  if (auto ec = ws_handshake(*impl, host_header, url.target, response, limit)) {
    bool redirected = ec == websocket::error::upgrade_declined && response.result_int() >= 300 &&
                      response.result_int() < 400;
    if (auto found = response.find(beast::http::field::location);
        redirected && found != response.end() && is_visible_ascii(found->value()))
      location = std::string(found->value());
    // A failure is returned even on a redirect, and connect_plain decides whether to follow
    // location.
    return sorn::fail(describe_failure(ec, &response));
  }
  return Socket(std::make_unique<WsClientSocket>(std::move(impl)));
}

sorn::Result<Socket> connect_plain(std::string_view text, std::chrono::milliseconds limit) {
  auto parsed = parse_url(text);
  if (!parsed.ok()) return sorn::fail("URL parse error: " + parsed.error());
  ParsedUrl url = std::move(*parsed);
  // The first request's Host header is kept on every redirect.
  const std::string host_header = url.authority;

  for (int redirects = 0;; ++redirects) {
    if (url.scheme != "ws" && url.scheme != "wss") return sorn::fail("WS connect error: URL error: URL scheme not supported");
    if (url.host.empty()) return sorn::fail("WS connect error: URL error: No host name in the URL");
    std::optional<std::string> location;
    sorn::Result<Socket> result = sorn::fail("");
    if (url.scheme == "wss") {
      // Each wss attempt builds a fresh context without ALPN, unlike the secure path.
      auto context = build_tls(false);
      if (!context.ok()) return sorn::fail("WS connect error: TLS error: " + context.error());
      result = attempt(std::make_unique<TlsImpl>(*context), url, host_header, limit, location);
    } else {
      result = attempt(std::make_unique<PlainImpl>(), url, host_header, limit, location);
    }
    if (result.ok()) return result;
    // The last attempt's error is returned once there is no Location or the redirect count is used
    // up.
    if (!location || redirects >= kMaxRedirects) return sorn::fail("WS connect error: " + result.error());
    // The location is parsed on its own with no base, so a relative Location fails here.
    auto next = parse_url(*location);
    if (!next.ok()) return sorn::fail("WS connect error: URL error: " + next.error());
    url = std::move(*next);
  }
}

sorn::Result<Socket> connect_secure(std::string_view text, std::chrono::milliseconds limit) {
  auto uri = build_request_uri(text);
  if (!uri.ok()) return sorn::fail("Request build error: " + uri.error());

  auto context = build_tls(true);
  if (!context.ok()) return sorn::fail("TLS build error: " + context.error());
  auto impl = std::make_unique<TlsImpl>(*context);

  // Unlike the plain path, this path has no scheme or host check and no redirect loop, and its
  // messages use other stage phrases.
  auto endpoints = resolve(impl->ioc, uri->host, uri->port, limit);
  if (!endpoints.ok()) return sorn::fail("TCP connect error: " + endpoints.error());
  // Here the connect error's own message is kept.
  if (auto ec = connect_tcp(*impl, *endpoints, limit)) return sorn::fail("TCP connect error: " + ec.message());
  if (auto prepared = prepare_tls_stream(*impl, uri->host); !prepared.ok())
    return sorn::fail("TLS connect error: " + prepared.error());
  if (auto ec = tls_handshake(*impl, limit)) return sorn::fail("TLS connect error: " + ec.message());

  HandshakeResponse response;
  // The Host header is the request URI's authority, and a 3xx answer ends the call with this
  // handshake error.
  if (auto ec = ws_handshake(*impl, uri->authority, uri->target, response, limit))
    return sorn::fail("WS handshake error: " + describe_failure(ec, &response));
  return Socket(std::make_unique<WsClientSocket>(std::move(impl)));
}

}  // namespace

sorn::Result<std::unique_ptr<WsClientSocket>> connect_websocket(std::string_view url, std::chrono::milliseconds limit) {
  if (url.substr(0, 6) == "wss://") return connect_secure(url, limit);
  return connect_plain(url, limit);
}

}  // namespace sorn_ruvu_lib::net
