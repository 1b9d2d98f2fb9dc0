/*
 * Lowercases the whole origin and accepts the shell's origin as it is. Otherwise it splits at
 * "://" and requires an http or https scheme and a loopback authority.
 */
#include "sorn/src/infrastructure/ws_broadcast/origin_policy.hpp"

#include "common/shell/page_policy.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace sorn_lib::infrastructure::ws_broadcast {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Only digits are counted, not the value: "99999" passes.
bool is_port(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool is_loopback_host(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    // The host keeps its brackets, so "[::1]:8080" yields "[::1]" for the final comparison.
    host = authority.substr(0, close + 1);
    const auto rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (!is_port(port)) return false;
    }
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (!is_port(port)) return false;
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace

bool is_allowed_origin(std::string_view origin) {
  const std::string text = lower(origin);
  if (text == sorn::shell::kAppOrigin) return true;
  const auto separator = text.find("://");
  if (separator == std::string::npos) return false;
  const std::string_view scheme = std::string_view(text).substr(0, separator);
  const std::string_view authority = std::string_view(text).substr(separator + 3);
  if (scheme != "http" && scheme != "https") return false;
  return is_loopback_host(authority);
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
