/*
 * Parses the unsigned decimal number written right after the first occurrence of a key.
 */
#include "support/text_scan.hpp"

#include <charconv>

namespace sorn_bench {

std::optional<std::uint64_t> number_after(std::string_view text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const char* first = text.data() + at + key.size();
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  // No digit right after the key, or a value too large for uint64, gives nullopt.
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

}  // namespace sorn_bench
