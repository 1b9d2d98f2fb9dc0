#pragma once
// Which browser origins may open the signal socket. The socket places real
// bets, so a page from anywhere else must not reach it through the user's
// browser. Native clients (the board) send no Origin and are always served.
#include <string_view>

namespace sorn_lib::infrastructure::ws_broadcast {

// The scheme the desktop shell serves the app's own pages from.
inline constexpr std::string_view kAppScheme = "sorn";

// True for http(s) on 127.0.0.1, localhost or [::1] with any port, and for
// the app's own scheme. "null" and everything else is refused.
bool is_allowed_origin(std::string_view origin);

}  // namespace sorn_lib::infrastructure::ws_broadcast
