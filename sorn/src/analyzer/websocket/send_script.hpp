#pragma once
// The page send script: makes a page's own WebSocket, found in the page-side
// registry by its DevTools request id, send one text frame. Evaluated with
// returnByValue, it yields one of
//   {success: true, requestId, patternName}
//   {success: false, error: "NOT_FOUND", requestId}
//   {success: false, error: "NOT_OPEN", readyState}
//   {success: false, error: "SEND_FAILED", message}
// Shared by every caller that sends through a page socket.
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::websocket {

// Safe inside a single-quoted script literal: backslash, single quote, LF,
// CR and TAB escaped (in that order); everything else unchanged.
std::string escape_js_string(std::string_view text);

// The script for that socket and message; both values are escaped.
std::string build_send_script(std::string_view request_id, std::string_view message);

}  // namespace sorn_lib::analyzer::websocket
