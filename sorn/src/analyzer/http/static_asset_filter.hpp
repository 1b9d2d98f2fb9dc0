#pragma once
// The cheap pre-filter of the HTTP capture: URLs never worth asking the
// strategy about (browser-internal schemes, scripts, styles, images, fonts,
// media, archives). Pure; runs on every request before any lock.
#include <array>
#include <string_view>

namespace sorn_lib::analyzer::http {

inline constexpr std::array<std::string_view, 22> STATIC_ASSET_EXTENSIONS = {
    ".css", ".js",  ".png",  ".jpg", ".jpeg", ".gif", ".ico", ".woff", ".woff2", ".ttf", ".eot",
    ".svg", ".webp", ".mp3", ".mp4", ".webm", ".ogg", ".wav", ".pdf",  ".zip",   ".tar", ".gz"};

// True for "data:", "chrome-extension://" and "chrome://" URLs (case as
// given), and when, in the lower-cased URL, the first occurrence of some
// extension is followed by the end, "?" or "#".
bool is_ignored_url(std::string_view url);

}  // namespace sorn_lib::analyzer::http
