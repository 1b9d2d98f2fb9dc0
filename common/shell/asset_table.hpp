#pragma once
// The front end's files, built into the program: keys are paths with a
// leading "/" ("/index.html", "/css/app.css"), values Brotli-compressed.
// Nothing is decompressed until a file is served.
//
// A request path is resolved like this: one trailing "/" dropped, then
// percent-decoded, then its leading "/" dropped; empty means "index.html".
// Tried in order: the path, the path + ".html", the path + "/index.html",
// then "index.html" (each miss logged at debug level). No content
// negotiation: "x.css.br" is only a key of its own (none are stored).
#include "common/core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorn::shell {

struct Asset {
  std::string_view key;
  const std::uint8_t* compressed;
  std::size_t compressed_size;
  std::size_t size;  // decompressed
};

struct ServedAsset {
  std::string key;  // the entry that answered
  std::string_view content_type;
  std::string bytes;  // decompressed
};

class AssetTable {
 public:
  AssetTable() = default;
  // `entries` (and the bytes they point to) must outlive the table; the
  // generated tables are static data.
  explicit AssetTable(std::span<const Asset> entries) : entries_(entries) {}

  const Asset* find(std::string_view key) const;
  // The key that answers a request path, or nullopt when none does.
  std::optional<std::string> resolve(std::string_view request_path) const;
  // Resolves and decompresses; fails "not found" or on a damaged entry.
  sorn::Result<ServedAsset> serve(std::string_view request_path) const;

 private:
  std::span<const Asset> entries_;
};

// "%20" -> " "; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace sorn::shell
