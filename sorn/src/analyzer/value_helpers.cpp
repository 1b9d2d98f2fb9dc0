/*
 * Small stateless conversions used by the parse strategies. They trim and read signed number
 * texts, turn bead-plate cells into a shoe string, hex-encode bytes, and copy the object members
 * whose keys match an expression.
 */
#include "sorn/src/analyzer/value_helpers.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sorn_lib::analyzer {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // All-blank input gives an empty view, which then reads as no number.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<std::string_view> without_plus_sign(std::string_view number) {
  // Empty text passes through unchanged, and from_chars then fails on it.
  if (number.empty() || number.front() != '+') return number;
  number.remove_prefix(1);
  // from_chars reads a '-' itself: "+-5" would pass as -5.
  if (!number.empty() && number.front() == '-') return std::nullopt;
  return number;
}

std::optional<double> balance_from_text(std::string_view text) {
  const auto number = without_plus_sign(trim(text));
  if (!number) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), value);
  // Trailing characters are refused, so "12.5x" gives none while " +12.5 " gives 12.5. "inf" and
  // "nan" parse but fail isfinite.
  if (error != std::errc{} || end != number->data() + number->size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string road_cells_to_shoe(const std::vector<std::vector<std::string>>& cells) {
  std::string shoe;
  for (const auto& column : cells) {
    for (const auto& cell : column) {
      // Example: the columns {"B","R"} and {"","G"} give "PBT".
      if (cell.empty()) continue;
      // Only the first byte counts; a non-ASCII lead byte matches none of these.
      switch (cell.front()) {
        case 'B': shoe.push_back('P'); break;
        case 'R': shoe.push_back('B'); break;
        case 'G': shoe.push_back('T'); break;
        default: break;
      }
    }
  }
  return shoe;
}

std::string bytes_to_hex(std::span<const std::uint8_t> bytes, std::optional<std::size_t> limit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // A limit above the size is clamped to the size, and a limit of 0 gives an empty string.
  const std::size_t count = std::min(bytes.size(), limit.value_or(bytes.size()));
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High nibble first: the bytes {0xAB, 0x01} give "ab01".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return out;
}

boost::json::object filter_object_by_key(const boost::json::object& object, const re2::RE2* key_pattern) {
  // Members in ascending byte order of their keys, as the program's objects are visited.
  std::vector<const boost::json::key_value_pair*> members;
  members.reserve(object.size());
  for (const auto& member : object) members.push_back(&member);
  std::sort(members.begin(), members.end(),
            [](const auto* a, const auto* b) { return a->key() < b->key(); });

  boost::json::object kept;
  for (const auto* member : members) {
    const auto key = member->key();
    if (key_pattern != nullptr && !RE2::PartialMatch(re2::StringPiece(key.data(), key.size()), *key_pattern))
      continue;
    // emplace keeps the first member stored under a key and does not replace it.
    kept.emplace(key, member->value());  // boost::json copies deeply
  }
  return kept;
}

}  // namespace sorn_lib::analyzer
