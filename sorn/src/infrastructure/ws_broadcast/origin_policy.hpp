#pragma once
// Which browser origins may open the signal socket. The socket places real
// bets, so a page from anywhere else must not reach it through the user's
// browser. Native clients (the board) send no Origin and are always served.
#include <string_view>

namespace sorn_lib::infrastructure::ws_broadcast {

// True for http(s) on 127.0.0.1, localhost or [::1] with any port, and for
// the app's own pages (the shell's origin). "null" and everything else is
// refused.
bool is_allowed_origin(std::string_view origin);

}  // namespace sorn_lib::infrastructure::ws_broadcast
