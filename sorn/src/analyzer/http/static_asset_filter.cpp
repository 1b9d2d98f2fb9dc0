/*
 * Decides whether a captured URL can be skipped. Browser-internal schemes are tested on the raw
 * text. Asset extensions are tested on a lower-cased copy, and an extension counts only at the end
 * of the URL or just before a query or fragment.
 */
#include "sorn/src/analyzer/http/static_asset_filter.hpp"

#include "common/core/utf8.hpp"

#include <string>

namespace sorn_lib::analyzer::http {

bool is_ignored_url(std::string_view url) {
  if (url.starts_with("data:") || url.starts_with("chrome-extension://") || url.starts_with("chrome://")) return true;
  const std::string lower = sorn::lower_case(url);
  const std::string_view text(lower);
  for (const std::string_view extension : STATIC_ASSET_EXTENSIONS) {
    // Only the first occurrence of each extension is tested. In "/app.jsx/app.js", ".js" is first
    // found inside ".jsx" and is followed by 'x', so the URL is not ignored even though it ends in
    // ".js".
    const std::size_t at = text.find(extension);
    if (at == std::string_view::npos) continue;
    const std::size_t after = at + extension.size();
    if (after == text.size() || text[after] == '?' || text[after] == '#') return true;
  }
  return false;
}

}  // namespace sorn_lib::analyzer::http
