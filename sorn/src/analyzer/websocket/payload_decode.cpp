/*
 * unpack_ws_payload checks the prefix, decodes strict base64, inflates under a size cap and checks
 * that the result is UTF-8, giving nullopt at the first failure; decode_ws_payload then falls back
 * to the original text. The cheap prefix check comes first, so most frames are rejected before any
 * decoding or zlib work.
 */
#include "sorn/src/analyzer/websocket/payload_decode.hpp"

#include "common/log/log.hpp"

#include <glib.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>

namespace sorn_lib::analyzer::websocket {
namespace {

constexpr const char* kTarget = "sorn_lib::analyzer::websocket::handler";

// Standard alphabet, padding required and canonical, no white space.
std::optional<std::string> decode_base64_strict(std::string_view text) {
  // Built at compile time: each alphabet byte maps to its 6-bit value and every other byte to -1,
  // so white space, '-', '_' and bytes above 0x7F are refused.
  static constexpr auto kTable = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
  }();
  // An empty text passes this check and decodes to empty output.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      if (c == '=') {
        // Only at the end of the last group, at most two, and only trailing.
        if (!last || j < 2) return std::nullopt;
        ++padding;
        group <<= 6;
        continue;
      }
      if (padding > 0) return std::nullopt;
      const std::int8_t v = kTable[static_cast<unsigned char>(c)];
      if (v < 0) return std::nullopt;
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    // Canonical: the bits the padding drops must be zero.
    if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) return std::nullopt;
    // Each group holds 24 bits, each '=' having shifted in six zero bits. Padding 1 keeps the top
    // two bytes and padding 2 only the top one: "TQ==" gives 0x4D0000 and one byte, 0x4D.
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xff));
  }
  return out;
}

// One complete gzip member, nothing after it.
std::optional<std::string> gunzip(std::string_view bytes, std::size_t max_inflated) {
  z_stream stream{};
  // 16 + MAX_WBITS accepts only a gzip wrapper, so a raw deflate or zlib stream fails during
  // inflation.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  std::array<char, 16384> chunk;
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const std::size_t produced = chunk.size() - stream.avail_out;
    // The cap is checked before each append of up to 16 KiB, so out never exceeds max_inflated.
    // Reaching the cap is turned into failure through Z_MEM_ERROR.
    if (out.size() + produced > max_inflated) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(chunk.data(), produced);
    // Input used up with nothing produced means the member ended early. Leaving with rc still Z_OK
    // makes complete false.
    if (rc == Z_OK && produced == 0 && stream.avail_in == 0) break;  // truncated input
  }
  // Only Z_STREAM_END counts as success, and inflateEnd runs on every path after a successful
  // init.
  const bool complete = rc == Z_STREAM_END;
  inflateEnd(&stream);
  if (!complete) return std::nullopt;
  return out;
}

// GLib's check refuses U+0000, which is valid UTF-8: the parts between the
// NUL bytes are checked instead (no multi-byte sequence holds a 0 byte).
bool is_utf8(std::string_view text) {
  // For "a\0b", the parts "a" and "b" are validated in turn. A text ending in NUL leaves an empty
  // last part, which validates.
  for (;;) {
    const auto nul = text.find('\0');
    const auto part = text.substr(0, nul);
    if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace

std::optional<std::string> unpack_ws_payload(std::string_view payload, std::size_t max_inflated) {
  // Plain JSON or text frames fail this prefix test and are never decoded.
  if (!payload.starts_with("H4sI")) return std::nullopt;
  const auto bytes = decode_base64_strict(payload);
  if (!bytes) return std::nullopt;
  auto text = gunzip(*bytes, max_inflated);
  if (!text || !is_utf8(*text)) return std::nullopt;
  SORN_LOG_DEBUG(kTarget, "[WsHandler] Decompressed gzip payload: {} -> {} bytes", payload.size(), text->size());
  return text;
}

std::string decode_ws_payload(std::string_view payload, std::size_t max_inflated) {
  auto unpacked = unpack_ws_payload(payload, max_inflated);
  // On any failure the caller gets a copy of the payload as it came.
  return unpacked ? std::move(*unpacked) : std::string(payload);
}

}  // namespace sorn_lib::analyzer::websocket
