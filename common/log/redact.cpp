/*
 * Copies the text byte by byte. At each case-insensitive match of the session-id key, it keeps the
 * key as written, writes "***", and skips the value up to the next delimiter.
 */
#include "common/log/redact.hpp"

namespace sorn::log {
namespace {

constexpr std::string_view kKey = "jsessionid=";

bool key_at(std::string_view text, std::size_t at) {
  // The caller keeps at below the text's size, so the subtraction cannot wrap. This rejects
  // positions with fewer bytes left than the key's length.
  if (text.size() - at < kKey.size()) return false;
  for (std::size_t i = 0; i < kKey.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kKey[i]) return false;
  }
  return true;
}

}  // namespace

std::string redact_session_ids(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (!key_at(text, at)) {
      out.push_back(text[at++]);
      continue;
    }
    // Keeps the key in its original casing.
    out.append(text.substr(at, kKey.size()));
    at += kKey.size();
    const auto end = text.find_first_of("&;?#", at);
    // For example, "a?JSESSIONID=abc&x=1" becomes "a?JSESSIONID=***&x=1". With no delimiter, the
    // rest of the text is the value; an empty value still gets "***".
    at = end == std::string_view::npos ? text.size() : end;
    out.append("***");
  }
  return out;
}

}  // namespace sorn::log
