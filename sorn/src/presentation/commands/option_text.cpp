#include "sorn/src/presentation/commands/option_text.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace sorn_lib::presentation::commands {
namespace {

using analyzer::strategy::OptionType;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

std::optional<std::int64_t> whole_i64(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!is_digit(c)) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (!negative) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
}

// Decimal number grammar: [+-] digits with at most one point (at least one
// digit), then an optional exponent; or the words inf/infinity/nan.
enum class FloatShape { none, finite_form, special_word };

FloatShape float_shape(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity") || equals_ignoring_case(rest, "nan"))
    return FloatShape::special_word;
  std::size_t i = 0, digits = 0;
  bool point = false;
  for (; i < rest.size(); ++i) {
    if (is_digit(rest[i])) ++digits;
    else if (rest[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return FloatShape::none;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    for (; i < rest.size() && is_digit(rest[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return FloatShape::none;
  }
  return i == rest.size() ? FloatShape::finite_form : FloatShape::none;
}

}  // namespace

std::string option_value_to_text(const boost::json::value& value) {
  if (const auto* flag = value.if_bool()) return *flag ? "true" : "false";
  if (const auto* text = value.if_string()) return std::string(*text);
  return sorn::json::to_text(value);
}

boost::json::value option_text_to_value(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  if (auto integer = whole_i64(text)) return *integer;
  if (float_shape(text) == FloatShape::finite_form) {
    // Validated above, so strtod reads the whole text; overflow gives inf.
    const double number = std::strtod(std::string(text).c_str(), nullptr);
    if (std::isfinite(number)) return number;
  }
  return boost::json::string(text);
}

boost::json::value option_text_to_schema_value(std::string_view text,
                                               const analyzer::strategy::OptionDefinition* option) {
  if (!option) return option_text_to_value(text);
  switch (option->option_type.kind) {
    case OptionType::Kind::text:
    case OptionType::Kind::select:
      return boost::json::string(text);
    case OptionType::Kind::tag_list:
      if (auto parsed = sorn::json::parse_value(text); parsed.ok() && parsed->is_array()) return std::move(*parsed);
      break;
    case OptionType::Kind::boolean:
      if (text == "true") return true;
      if (text == "false") return false;
      break;
    case OptionType::Kind::number:
    case OptionType::Kind::range:
      break;
  }
  return option_text_to_value(text);
}

}  // namespace sorn_lib::presentation::commands
