#include "sorn/src/analyzer/http/static_asset_filter.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace sorn_lib::analyzer::http {
namespace {

// Full Unicode lower-case mapping; plain ASCII (nearly every URL) is done
// in place without GLib.
std::string lower_case(std::string_view url) {
  const bool ascii = std::all_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || !g_utf8_validate_len(url.data(), url.size(), nullptr)) {
    std::string out(url);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::unique_ptr<gchar, decltype(&g_free)> lowered(g_utf8_strdown(url.data(), static_cast<gssize>(url.size())),
                                                    &g_free);
  return std::string(lowered.get());
}

}  // namespace

bool is_ignored_url(std::string_view url) {
  if (url.starts_with("data:") || url.starts_with("chrome-extension://") || url.starts_with("chrome://")) return true;
  const std::string lower = lower_case(url);
  const std::string_view text(lower);
  for (const std::string_view extension : STATIC_ASSET_EXTENSIONS) {
    const std::size_t at = text.find(extension);
    if (at == std::string_view::npos) continue;
    const std::size_t after = at + extension.size();
    if (after == text.size() || text[after] == '?' || text[after] == '#') return true;
  }
  return false;
}

}  // namespace sorn_lib::analyzer::http
