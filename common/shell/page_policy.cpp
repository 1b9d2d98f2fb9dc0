/*
 * Decides where the page may go. App-origin URIs stay in the view, a short list of schemes may be
 * handed to the system's handler, and everything else is refused. classify_navigation applies the
 * other two checks in that order.
 */
#include "common/shell/page_policy.hpp"

#include <array>

namespace sorn::shell {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  // "sorn://app.other" or "sorn://app@x" is another origin.
  std::string_view rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool external_link_allowed(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kAllowed{"mailto:", "tel:", "http://", "https://"};
  for (std::string_view prefix : kAllowed)
    if (starts_with_ignoring_case(uri, prefix)) return true;
  return false;
}

Navigation classify_navigation(std::string_view uri) {
  if (is_app_uri(uri)) return Navigation::stay;
  if (external_link_allowed(uri)) return Navigation::open_externally;
  return Navigation::refuse;
}

}  // namespace sorn::shell
