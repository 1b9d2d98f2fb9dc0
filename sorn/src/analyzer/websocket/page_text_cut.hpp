#pragma once
// The page function cutText, pasted into every page script that hands page
// strings back (pattern names, URLs, registry keys, error texts): a page can
// make any of them as long as it likes, and a reply carrying one must stay
// far below the DevTools message bound. Strings are cut to 8192 UTF-16
// units, more than any WebSocket URL a server accepts (request lines end at
// 8 KiB); anything that is not a string is left out (undefined), which the
// readers treat like the non-text values they already ignore.
#include <string_view>

namespace sorn_lib::analyzer::websocket {

inline constexpr std::string_view kCutTextFunction = R"js(
  function cutText(x) { return typeof x === 'string' ? x.slice(0, 8192) : undefined; }
)js";

}  // namespace sorn_lib::analyzer::websocket
