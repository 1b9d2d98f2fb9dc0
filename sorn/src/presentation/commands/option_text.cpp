/*
 * Converts strategy option values to and from the text form they are stored in.
 * option_value_to_text writes bools and strings bare and everything else as JSON text.
 * option_text_to_value reads a text back by trying the words true and false, then a whole 64-bit
 * integer, then a finite decimal number, and otherwise keeps it as a string.
 * option_text_to_schema_value applies an option definition's type first and falls back to that
 * reading. The number readers check the grammar themselves and then use from_chars, which does not
 * depend on the locale.
 */
#include "sorn/src/presentation/commands/option_text.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace sorn_lib::presentation::commands {
namespace {

using analyzer::strategy::OptionType;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// word must already be lower case, because only text is folded.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

// Reads a signed decimal integer that fits std::int64_t, with no spaces, point or exponent.
// -9223372036854775808 gives the minimum, and 9223372036854775808 gives nullopt.
std::optional<std::int64_t> whole_i64(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // A bare sign or an empty text is not a number.
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!is_digit(c)) return std::nullopt;
  std::uint64_t magnitude = 0;
  // Reading the magnitude as unsigned lets the one extra negative value through. A text above
  // 2^64-1 fails here with an out-of-range error.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (!negative) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  // The minimum is returned directly, since negating its magnitude as int64 would overflow.
  return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
}

// Whether an unsigned decimal text out of double's range lies below it:
// the first significant digit's power of ten, counted from the point, is
// below the smallest a double can hold.
bool too_small(std::string_view text) {
  // The text is split at the first e or E; without one, the exponent stays zero.
  const auto e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool below = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || below)) digits.remove_prefix(1);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc())
      exponent = std::numeric_limits<int>::max();  // beyond any range either way
    if (below) exponent = -exponent;
  }
  const auto first = mantissa.find_first_of("123456789");
  // A mantissa with no non-zero digit stands for zero, which counts as below range.
  if (first == std::string_view::npos) return true;
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  // lead is the power of ten of the first significant digit. For 123.4 it is 2 (point at 3, first
  // at 0); for 0.005 it is -3 (point at 1, first at 4).
  const long lead = first < point ? static_cast<long>(point - first - 1) : -static_cast<long>(first - point);
  // For 1e-400, lead 0 plus exponent -400 is below zero, so it is too small. For 1e400 the sum is
  // 400, so it is too large.
  return exponent + lead < 0;
}

// Decimal number grammar: [+-] digits with at most one point (at least one
// digit), then an optional exponent; or the words inf/infinity/nan.
enum class FloatShape { none, finite_form, special_word };

FloatShape float_shape(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity") || equals_ignoring_case(rest, "nan"))
    return FloatShape::special_word;
  // One point is accepted anywhere among the digits, so 5. and .5 both count, while a lone point
  // has no digit and is refused.
  std::size_t i = 0, digits = 0;
  bool point = false;
  for (; i < rest.size(); ++i) {
    if (is_digit(rest[i])) ++digits;
    else if (rest[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return FloatShape::none;
  // An e needs at least one digit after an optional sign, so 1e and 1e+ are not numbers.
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    for (; i < rest.size() && is_digit(rest[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return FloatShape::none;
  }
  // Anything left over, such as a trailing space or a second point, makes the whole text not a
  // number.
  return i == rest.size() ? FloatShape::finite_form : FloatShape::none;
}

// A text of the finite form read as a double whatever the process locale
// is: too large gives nullopt, too small reads as zero.
std::optional<double> finite_double(std::string_view text) {
  // text is never empty here, since only a finite_form text with at least one digit reaches this
  // function.
  const bool negative = text.front() == '-';
  // The sign is stripped because from_chars refuses a leading plus; it is put back on the result.
  if (text.front() == '+' || negative) text.remove_prefix(1);
  double number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc()) return negative ? -number : number;
  // An out-of-range result that is not too small is an overflow, such as 1e400, and is refused;
  // any other error is refused too.
  if (ec != std::errc::result_out_of_range || !too_small(text)) return std::nullopt;
  // Underflow keeps its sign, so -1e-400 reads as -0.0.
  return negative ? -0.0 : 0.0;
}

}  // namespace

std::string option_value_to_text(const boost::json::value& value) {
  if (const auto* flag = value.if_bool()) return *flag ? "true" : "false";
  if (const auto* text = value.if_string()) return std::string(*text);
  // Numbers, arrays, objects and null are written as JSON text.
  return sorn::json::to_text(value);
}

boost::json::value option_text_to_value(std::string_view text) {
  // Only the exact lower-case words match; True stays a string.
  if (text == "true") return true;
  if (text == "false") return false;
  // Integers are tried first, so 42 comes back as an int64 and 42.0 as a double.
  if (auto integer = whole_i64(text)) return *integer;
  // inf, infinity and nan, and an overflowing text such as 1e400, fall through to a string.
  if (float_shape(text) == FloatShape::finite_form) {
    if (auto number = finite_double(text)) return *number;
  }
  return boost::json::string(text);
}

boost::json::value option_text_to_schema_value(std::string_view text,
                                               const analyzer::strategy::OptionDefinition* option) {
  // Without a definition, the schema-free reading is used.
  if (!option) return option_text_to_value(text);
  switch (option->option_type.kind) {
    case OptionType::Kind::text:
    case OptionType::Kind::select:
      // Text and select options keep the text as it is, so a stored 42 stays the string 42.
      return boost::json::string(text);
    case OptionType::Kind::tag_list:
      // A tag list must parse as a JSON array; anything else falls back to the schema-free
      // reading.
      if (auto parsed = sorn::json::parse_value(text); parsed.ok() && parsed->is_array()) return std::move(*parsed);
      break;
    case OptionType::Kind::boolean:
      if (text == "true") return true;
      if (text == "false") return false;
      break;
    // Number and range options have no reading of their own and use the schema-free one.
    case OptionType::Kind::number:
    case OptionType::Kind::range:
      break;
  }
  // A boolean text other than the exact words, and a tag list that is not an array, also end here.
  return option_text_to_value(text);
}

}  // namespace sorn_lib::presentation::commands
