#pragma once
// What the shell lets the page do. The page is served from one fixed origin
// (sorn://app), the same on every run, so its local storage persists.
// - Command calls and event listeners are taken only from the top frame of
//   that origin (frames are forbidden by the content security policy).
// - Navigation leaves the origin never: such a navigation is cancelled, and
//   a link of an allowed scheme goes to the system's default handler.
// - The link opener allows "mailto:", "tel:", "http://" and "https://" URLs
//   only; paths are never opened.
#include <string_view>

namespace sorn::shell {

inline constexpr std::string_view kAppScheme = "sorn";
inline constexpr std::string_view kAppOrigin = "sorn://app";
inline constexpr std::string_view kStartUri = "sorn://app/index.html";

// Every page the shell serves carries it.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; frame-src 'none'; "
    "object-src 'none'";

bool is_app_uri(std::string_view uri);
bool external_link_allowed(std::string_view uri);

enum class Navigation { stay, open_externally, refuse };
Navigation classify_navigation(std::string_view uri);

}  // namespace sorn::shell
