/*
 * Maps request paths onto a static table of Brotli-compressed files and decompresses the chosen
 * file on demand. serve calls resolve, which normalises the path and tries candidate keys in order
 * through the linear find. serve then decompresses the matching entry to the size it records and
 * attaches a content type taken from the key's extension.
 */
#include "common/shell/asset_table.hpp"

#include "common/log/log.hpp"
#include "common/shell/brotli_codec.hpp"
#include "common/shell/content_type.hpp"

namespace sorn::shell {

namespace {

constexpr const char* kTarget = "sorn::shell::assets";

// -1 marks a character that is not a hex digit, so percent_decode keeps the "%" as literal text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%". For "a%20b", i=1 gives high 2 and low 0, so the output
    // gets byte 32 (a space). A trailing "%2" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

const Asset* AssetTable::find(std::string_view key) const {
  for (const Asset& entry : entries_)
    if (entry.key == key) return &entry;
  return nullptr;
}

std::optional<std::string> AssetTable::resolve(std::string_view request_path) const {
  // Only one trailing slash is dropped: "/docs/" becomes "/docs" before the candidate keys are
  // tried.
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // For "/about" the keys tried are "/about", "/about.html", "/about/index.html" and then
  // "/index.html". Because of the last fallback, nullopt comes back only when the table has no
  // "/index.html".
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const std::string& key : candidates) {
    if (find(key) != nullptr) return key;
    SORN_LOG_DEBUG(kTarget, "[Assets] no entry {} for request {}", key, request_path);
  }
  return std::nullopt;
}

sorn::Result<ServedAsset> AssetTable::serve(std::string_view request_path) const {
  auto key = resolve(request_path);
  if (!key) return sorn::fail("not found");
  // entry is non-null here: resolve returned a key that find had just matched in the same
  // unchanging table.
  const Asset* entry = find(*key);
  auto bytes = brotli_decompress({entry->compressed, entry->compressed_size}, entry->size);
  if (!bytes) return std::move(bytes).take_error();
  return ServedAsset{*key, content_type_for(*key), std::move(*bytes)};
}

}  // namespace sorn::shell
