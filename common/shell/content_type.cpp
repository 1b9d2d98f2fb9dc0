/*
 * Picks a MIME type for a path by looking up its lowercased last extension in a fixed table.
 */
#include "common/shell/content_type.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace sorn::shell {

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"css", "text/css"},
      // Module scripts are refused unless served as JavaScript.
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"wasm", "application/wasm"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"txt", "text/plain"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"webmanifest", "application/manifest+json"},
  }};
  // Only the part after the last "/" is examined, so a dot in a directory name, as in
  // "/v1.2/readme", is not taken as an extension.
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Only the text after the last dot counts. "app.min.JS" gives "js", which maps to
  // text/javascript. "x.css.br" gives "br", which is unknown, so it maps to octet-stream.
  std::string extension(name.substr(dot + 1));
  // ASCII-only lowercasing, so the result does not depend on the locale and matches the lowercase
  // table keys.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  for (const auto& [known, type] : kTypes)
    if (known == extension) return type;
  return "application/octet-stream";
}

}  // namespace sorn::shell
