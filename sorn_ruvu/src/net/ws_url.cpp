/*
 * Turns URL text into a ParsedUrl for special schemes, following parts of the URL standard: it
 * trims, treats backslashes as slashes, drops user info, lower-cases the host, leaves out default
 * ports, drops the fragment and percent-encodes the target, then rebuilds the text from these
 * parts. Non-special schemes come back unparsed, for the caller to reject. build_request_uri
 * splits an already written absolute URL into authority, host, port and target for a request,
 * rejecting characters outside a fixed set. Both read ports through read_port.
 */
#include "sorn_ruvu/src/net/ws_url.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace sorn_ruvu_lib::net {
namespace {

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

std::uint16_t default_port(std::string_view scheme) {
  // Zero for any other scheme, file included, so an explicit port there is always shown unless it
  // is 0.
  if (scheme == "ws" || scheme == "http") return 80;
  if (scheme == "wss" || scheme == "https") return 443;
  if (scheme == "ftp") return 21;
  return 0;
}

bool is_special(std::string_view scheme) {
  return scheme == "ws" || scheme == "wss" || scheme == "http" || scheme == "https" || scheme == "ftp" ||
         scheme == "file";
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool trim_c0_and_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// A port text: empty (none) or decimal digits up to 65535.
bool read_port(std::string_view text, std::uint32_t& port) {
  if (text.empty()) return false;
  port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Checking after each digit keeps the value within 16 bits however long the text is: 70000
    // fails at its fifth digit, and 00080 gives 80.
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 0xFFFF) return false;
  }
  return true;
}

// Brackets are among these, which is why a bracketed IPv6 host skips this check.
bool is_forbidden_host_char(char c) {
  static constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || kForbidden.find(c) != std::string_view::npos;
}

}  // namespace

sorn::Result<ParsedUrl> parse_url(std::string_view input) {
  // Leading and trailing C0 controls and spaces are dropped; tabs and line
  // feeds inside are removed, as the URL standard does.
  while (!input.empty() && trim_c0_and_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && trim_c0_and_space(input.back())) input.remove_suffix(1);
  std::string text;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);

  // Example: localhost:8080 has a valid scheme, localhost, is not special and comes back as
  // written; 8080:x fails because a scheme must start with a letter.
  auto colon = text.find(':');
  bool scheme_ok = colon != std::string::npos && colon > 0 &&
                   std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
                   std::all_of(text.begin(), text.begin() + static_cast<long>(colon), is_scheme_char);
  if (!scheme_ok) return sorn::fail("relative URL without a base");

  ParsedUrl url;
  url.scheme = lower(std::string_view(text).substr(0, colon));
  url.special = is_special(url.scheme);
  std::string_view rest = std::string_view(text).substr(colon + 1);

  if (!url.special) {
    // Opaque or non-special URL: kept as written; the caller rejects the scheme.
    url.text = fmt::format("{}:{}", url.scheme, rest);
    return url;
  }

  auto is_slash = [](char c) { return c == '/' || c == '\\'; };
  while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
  auto authority_end = std::find_if(rest.begin(), rest.end(), [&](char c) { return is_slash(c) || c == '?' || c == '#'; });
  std::string_view authority(rest.data(), static_cast<std::size_t>(authority_end - rest.begin()));
  std::string_view tail = rest.substr(authority.size());

  // Everything up to the last @ is user info and is dropped, so credentials never reach host,
  // authority or text.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host_text = authority;
  std::string_view port_text;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return sorn::fail("invalid IPv6 address");
    host_text = authority.substr(0, close + 1);
    // Only an IPv6 address may stand in brackets; anything else would reach
    // the Host header as written.
    const std::string address(authority.substr(1, close - 1));
    in6_addr parsed{};
    // inet_pton reads a C string, so an embedded NUL would hide the rest of the address.
    if (address.find('\0') != std::string::npos || ::inet_pton(AF_INET6, address.c_str(), &parsed) != 1)
      return sorn::fail("invalid IPv6 address");
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return sorn::fail("invalid IPv6 address");
      port_text = after.substr(1);
      has_port = true;
    }
  } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
    host_text = authority.substr(0, pc);
    port_text = authority.substr(pc + 1);
    has_port = true;
  }
  if (host_text.empty()) return sorn::fail("empty host");
  if (host_text.front() != '[' && std::any_of(host_text.begin(), host_text.end(), is_forbidden_host_char))
    return sorn::fail("invalid domain character");
  url.host = lower(host_text);

  std::uint16_t scheme_port = default_port(url.scheme);
  url.port = scheme_port;
  bool show_port = false;
  if (has_port && !port_text.empty()) {
    std::uint32_t port = 0;
    if (!read_port(port_text, port)) return sorn::fail("invalid port number");
    url.port = static_cast<std::uint16_t>(port);
    show_port = url.port != scheme_port;
  }

  auto fragment = tail.find('#');
  if (fragment != std::string_view::npos) tail = tail.substr(0, fragment);
  std::string target;
  // Backslashes in the path become slashes, as they do before the host.
  for (char c : tail) target.push_back(c == '\\' ? '/' : c);
  // An empty target becomes / and a bare query ?a=1 becomes /?a=1.
  if (target.empty() || target.front() == '?') target.insert(target.begin(), '/');
  // Characters outside the URL code points are percent-encoded.
  std::string encoded;
  for (unsigned char c : target) {
    // Percent signs are left alone, so existing escapes survive; a space becomes %20 and a double
    // quote %22.
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 15]);
    } else {
      encoded.push_back(static_cast<char>(c));
    }
  }
  url.target = std::move(encoded);

  url.authority = url.host;
  if (show_port) url.authority.append(1, ':').append(std::to_string(url.port));
  url.text = fmt::format("{}://{}{}", url.scheme, url.authority, url.target);
  return url;
}

sorn::Result<RequestUri> build_request_uri(std::string_view text) {
  static constexpr std::string_view kAllowed =
      "-._~:/?#[]@!$&'()*+,;=%";
  // Any byte outside letters, digits and the listed characters fails, whether a space or any
  // non-ASCII byte.
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && kAllowed.find(c) == std::string_view::npos)
      return sorn::fail("HTTP format error: invalid uri character");
  }
  auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return sorn::fail("URL error: No host name in the URL");
  std::string_view rest = text.substr(scheme_end + 3);
  auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);

  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  RequestUri uri;
  uri.authority = std::string(authority);
  std::string_view host = authority;
  std::string_view port_text;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return sorn::fail("HTTP format error: invalid authority");
    // The host is kept without its brackets, while authority keeps them.
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return sorn::fail("HTTP format error: invalid authority");
      port_text = authority.substr(close + 2);
    }
  } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
    host = authority.substr(0, pc);
    port_text = authority.substr(pc + 1);
  }
  if (host.empty()) return sorn::fail("URL error: URL contains empty host name");
  uri.host = std::string(host);
  // With no port text, uri.port keeps the value RequestUri starts with.
  if (!port_text.empty()) {
    std::uint32_t port = 0;
    if (!read_port(port_text, port)) return sorn::fail("HTTP format error: invalid port");
    uri.port = static_cast<std::uint16_t>(port);
  }
  auto fragment = tail.find('#');
  if (fragment != std::string_view::npos) tail = tail.substr(0, fragment);
  uri.target = std::string(tail);
  if (uri.target.empty() || uri.target.front() == '?') uri.target.insert(uri.target.begin(), '/');
  return uri;
}

}  // namespace sorn_ruvu_lib::net
