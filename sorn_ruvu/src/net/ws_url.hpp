#pragma once
// URL reading for the WebSocket client. parse_url follows the WHATWG URL
// rules far enough for the board's sockets (scheme, authority, port, path,
// query); build_request_uri is the stricter RFC 3986 reading of the secure
// path. Both give the parser's own description on failure.
#include "common/core/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::net {

struct ParsedUrl {
  std::string scheme;           // lower case
  std::string host;             // lower case for special schemes; empty when the URL has none
  std::uint16_t port = 0;       // explicit port, else the scheme's default (0 when none)
  bool special = false;         // http, https, ws, wss, ftp, file
  std::string authority;        // host and non-default port, as the Host header carries them
  std::string target;           // path and query, "/" when the path is empty
  std::string text;             // normalised form ("ws://localhost:9001/")
};

// "relative URL without a base", "empty host", "invalid port number", ...
sorn::Result<ParsedUrl> parse_url(std::string_view text);

// The secure path's request target: "wss://" + authority + path/query.
// Failures: "HTTP format error: invalid uri character", "URL error: No host
// name in the URL", "URL error: URL contains empty host name",
// "HTTP format error: invalid port".
struct RequestUri {
  std::string host;       // without brackets for IPv6 literals
  std::string authority;  // Host header value: authority without user information
  std::uint16_t port = 443;
  std::string target;
};
sorn::Result<RequestUri> build_request_uri(std::string_view text);

}  // namespace sorn_ruvu_lib::net
