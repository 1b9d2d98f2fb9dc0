#pragma once
// Pure helpers the parse strategies apply to captured values. None keeps
// state, logs or fails; all are safe on many tasks at once.
#include <boost/json/object.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace sorn_lib::analyzer {

// The table-id form both game strategies keep from the "game" member of the
// table-name list.
inline constexpr const char* kTableIdPattern =
    "(^BACCARAT_([0-9]+|[A-Z])$)|(^KOREAN_BACCARAT_([0-9]+|[A-Z])$)|(^SPEED_BACCARAT_([0-9]+|[A-Z])$)|"
    "(^KOREAN_SPEED_BACCARAT_([0-9]+|[A-Z])$)|(^JAPANESE_SPEED_BACCARAT_([0-9]+|[A-Z])$)|"
    "(^VIETNAMESE_SPEED_BACCARAT_([0-9]+|[A-Z])$)|(^CHINESE_SPEED_BACCARAT_([0-9]+|[A-Z])$)";

// Bead-plate cells, column by column, to a shoe string: a cell's first
// character "B" (blue) gives "P", "R" (red) gives "B", "G" (green) gives "T";
// anything else, and empty cells, give nothing.
std::string road_cells_to_shoe(const std::vector<std::vector<std::string>>& cells);

// A number text with its optional leading '+' dropped, for std::from_chars,
// which takes only a '-': none when a '-' follows the '+' (one sign at most).
std::optional<std::string_view> without_plus_sign(std::string_view number);

// A balance text: a decimal floating-point number between blanks, with one
// optional sign. Texts that read as NaN or an infinity are refused like any
// other unreadable text.
std::optional<double> balance_from_text(std::string_view text);

// Lowercase hex of the first min(size, limit) bytes, two digits per byte.
std::string bytes_to_hex(std::span<const std::uint8_t> bytes, std::optional<std::size_t> limit = std::nullopt);

// Deep copies of the members whose key the expression finds a match in (an
// unanchored search); every member when no expression is given.
boost::json::object filter_object_by_key(const boost::json::object& object, const re2::RE2* key_pattern);

}  // namespace sorn_lib::analyzer
