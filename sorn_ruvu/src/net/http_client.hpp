#pragma once
// The board's HTTP on libcurl: the two general commands' bodies (envelope
// replies, no time-outs) and the pattern fetch (Basic auth, 10 s for the
// whole exchange). All calls block their thread; the commands run them off
// the runtime with run_blocking (blocking_call.hpp).
//
// Only http and https are spoken, on redirects too. The proxy comes from the
// environment; TLS is verified against the system roots, or SSL_CERT_FILE /
// SSL_CERT_DIR when set. Credentials go only over https, never to another
// host after a redirect, and never into a log.
#include "common/core/result.hpp"

#include <chrono>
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

// "{ \"result\": \"...\" }" or "{ \"error\":\"...\" }".
std::string http_get(const std::string& url, const HeaderMap& headers);
std::string http_post(const std::string& url, const HeaderMap& headers, const std::string& body);

// The body text, or "Client build error: ...", "Request error: ...",
// "HTTP 404 Not Found", "Response read error: ...".
sorn::Result<std::string> fetch_patterns(const std::string& url, const std::string& user, const std::string& pass,
                                         std::chrono::milliseconds limit = std::chrono::seconds(10));

// Makes every transfer in flight (and every later one) fail at once; for the
// end of the process.
void abort_http_transfers();

}  // namespace sorn_ruvu_lib::net
