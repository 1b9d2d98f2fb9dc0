#pragma once
// The board's HTTP on libcurl: the two general commands' bodies (envelope
// replies) and the pattern fetch (Basic auth). Every transfer is bounded: a
// connect time-out, a time-out for the whole exchange and a cap on the body,
// so the calls block their thread for a known time at most; the commands
// run them on the board's transfer threads, never on the runtime's blocking
// pool, which they would hold for up to 30 s.
//
// Only http and https are spoken, on redirects too. The proxy comes from the
// environment; TLS is verified against the system roots, or SSL_CERT_FILE /
// SSL_CERT_DIR when set. Credentials go only over https, never to another
// host after a redirect, and never into a log.
#include "common/core/result.hpp"

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::net {

// Lower-case header name to value. Built from a JSON object text: members
// visited in ascending byte order of their names, non-string values and
// names or values a request cannot carry skipped; anything but an object
// gives the empty map.
using HeaderMap = std::map<std::string, std::string>;
HeaderMap build_header_map(std::string_view headers_json);

// Bounds of one transfer. Past a time-out the transfer fails with the
// client's text ("Connection timed out after 10001 milliseconds",
// "Operation timed out after 30000 milliseconds with 512 bytes received");
// a body past the cap with "the response body is larger than 16 MiB".
struct HttpLimits {
  std::chrono::milliseconds connect{std::chrono::seconds(10)};
  std::chrono::milliseconds total{std::chrono::seconds(30)};  // connect to the body's end
  std::size_t max_body = std::size_t{16} << 20;
};
// The pattern fetch answers within 10 seconds in all.
inline constexpr HttpLimits kFetchLimits{std::chrono::seconds(10), std::chrono::seconds(10), std::size_t{16} << 20};

// "{ \"result\": \"...\" }" or "{ \"error\":\"...\" }".
std::string http_get(const std::string& url, const HeaderMap& headers, const HttpLimits& limits = {});
std::string http_post(const std::string& url, const HeaderMap& headers, const std::string& body,
                      const HttpLimits& limits = {});

// The body text, or "Client build error: ...", "Request error: ...",
// "HTTP 404 Not Found", "Response read error: ...".
sorn::Result<std::string> fetch_patterns(const std::string& url, const std::string& user, const std::string& pass,
                                         const HttpLimits& limits = kFetchLimits);

// Makes every transfer in flight (and every later one) fail at once; for the
// end of the process.
void abort_http_transfers();

}  // namespace sorn_ruvu_lib::net
