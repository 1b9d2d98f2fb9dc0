#pragma once
// Opens a WebSocket client connection from a URL text. Texts starting with
// exactly "wss://" take the secure path (verified TLS 1.2+, SNI, host name
// check, ALPN "http/1.1", no redirects); everything else takes the plain path
// (WHATWG URL, up to 3 redirects, TLS without ALPN for a wss scheme met there).
//
// Errors carry the stage's phrase and the cause, e.g.
//   "WS connect error: URL error: Unable to connect to ws://localhost:9001/"
//   "URL parse error: relative URL without a base"
//   "TLS connect error: certificate verify failed ..."
//   "WS handshake error: HTTP error: 302 Found"
// Connect and handshakes are bounded by `limit` each, so a dead peer cannot
// hold the caller forever.
#include "common/core/result.hpp"
#include "sorn_ruvu/src/net/ws_client_socket.hpp"

#include <chrono>
#include <memory>
#include <string_view>

namespace sorn_ruvu_lib::net {

sorn::Result<std::unique_ptr<WsClientSocket>> connect_websocket(
    std::string_view url, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace sorn_ruvu_lib::net
