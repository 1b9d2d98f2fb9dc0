#include "common/core/utf8.hpp"

#include <glib.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace sorn {

bool valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p != end) {
    // Plain ASCII eight bytes at a time.
    std::uint64_t word;
    if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0)) {
      p += 8;
      continue;
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t extra;
    std::uint32_t code;
    if ((*p & 0xe0) == 0xc0) {
      extra = 1, code = *p & 0x1f;
    } else if ((*p & 0xf0) == 0xe0) {
      extra = 2, code = *p & 0x0f;
    } else if ((*p & 0xf8) == 0xf0) {
      extra = 3, code = *p & 0x07;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= extra) return false;
    for (std::size_t i = 1; i <= extra; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      code = code << 6 | (p[i] & 0x3f);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    p += extra + 1;
  }
  return true;
}

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

using GlibCase = gchar* (*)(const gchar*, gssize);

// Maps the ASCII letters from..from+25 in one pass (simple enough to be
// vectorised); tells whether the text was ASCII throughout.
bool map_ascii(std::string_view text, unsigned char from, unsigned char to, std::string& out) {
  out.resize(text.size());
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* mapped = out.data();
  unsigned char seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = in[i];
    seen |= c;
    mapped[i] = static_cast<char>(static_cast<unsigned char>(c - from) < 26 ? c - from + to : c);
  }
  return seen < 0x80;
}

// Plain ASCII (and text that is not well-formed UTF-8) maps its ASCII
// letters only; anything else goes through GLib's full mapping.
std::string map_case(std::string_view text, unsigned char from, unsigned char to, GlibCase glib) {
  std::string out;
  if (map_ascii(text, from, to, out) || !valid_utf8(text)) return out;
  out.clear();
  // GLib stops at a NUL byte, so each NUL-free run is mapped on its own.
  out.reserve(text.size());
  while (true) {
    const std::size_t nul = text.find('\0');
    const std::string_view run = text.substr(0, nul);
    if (!run.empty()) {
      std::unique_ptr<gchar, decltype(&g_free)> mapped(glib(run.data(), static_cast<gssize>(run.size())), &g_free);
      out += mapped.get();
    }
    if (nul == std::string_view::npos) break;
    out += '\0';
    text.remove_prefix(nul + 1);
  }
  return out;
}

}  // namespace

std::string lower_case(std::string_view text) { return map_case(text, 'A', 'a', g_utf8_strdown); }

std::string upper_case(std::string_view text) { return map_case(text, 'a', 'A', g_utf8_strup); }

std::string_view prefix_within_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t cut = max_bytes;
  // Back to the first byte of the character that the cut falls into.
  while (cut > 0 && is_continuation(text[cut])) --cut;
  return text.substr(0, cut);
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if (is_continuation(text[at])) continue;
    if (seen++ == count) break;
  }
  return text.substr(0, at);
}

}  // namespace sorn
