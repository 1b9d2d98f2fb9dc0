// The JSON reader, both forms, against Boost.JSON: the same texts are
// accepted, with the same values, and the Node tree agrees with the DOM.
#include "fuzz/fuzz_check.hpp"

#include "common/json/reader.hpp"

#include <boost/json/error.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// The number token around the place our reader's error names (" at line L
// column C"), to be read on its own: a later duplicate key can replace the
// refused value in Boost.JSON's DOM, so the whole document proves nothing.
std::string_view refused_number(std::string_view text, std::string_view error) {
  const auto at = error.rfind(" at line ");
  std::size_t line = 0, column = 0;
  FUZZ_CHECK(at != std::string_view::npos &&
                 std::sscanf(std::string(error.substr(at)).c_str(), " at line %zu column %zu", &line, &column) == 2,
             "an error without its position");
  std::size_t index = 0;
  for (; line > 1 && index < text.size(); ++index)
    if (text[index] == '\n') --line;
  index = std::min(index + column, text.size());
  auto in_number = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
  std::size_t begin = index, end = index;
  while (begin > 0 && in_number(text[begin - 1])) --begin;
  while (end < text.size() && in_number(text[end])) ++end;
  return text.substr(begin, end - begin);
}

// Boost.JSON reads a number beyond the double range as an infinity; our
// reader refuses it ("number out of range"), as the system's reader does.
bool reads_as_infinity(std::string_view number) {
  boost::system::error_code ec;
  const boost::json::value value = boost::json::parse(number, ec);
  return !ec && value.is_double() && !std::isfinite(value.get_double());
}

// Equal values, but for Boost.JSON 1.81's number reading: it rounds some
// doubles a few units in the last place off, and gives an infinity for a
// zero with a huge exponent ("0e999" reads as NaN).
bool same_value(const boost::json::value& ours, const boost::json::value& theirs) {
  if (ours.is_double() && theirs.is_double()) {
    const double a = ours.get_double(), b = theirs.get_double();
    if (a == b) return true;
    if (a == 0 && !std::isfinite(b)) return true;
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    return std::fabs(a - b) <= 4 * std::fabs(std::nextafter(a, b) - a);
  }
  if (const auto* array = ours.if_array()) {
    const auto* other = theirs.if_array();
    if (!other || other->size() != array->size()) return false;
    for (std::size_t i = 0; i < array->size(); ++i)
      if (!same_value((*array)[i], (*other)[i])) return false;
    return true;
  }
  if (const auto* object = ours.if_object()) {
    const auto* other = theirs.if_object();
    if (!other || other->size() != object->size()) return false;
    for (const auto& member : *object) {
      const auto* found = other->if_contains(member.key());
      if (!found || !same_value(member.value(), *found)) return false;
    }
    return true;
  }
  return ours == theirs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto ours = sorn::json::parse_value(text);
  auto tree = sorn::json::parse_document(text);
  FUZZ_CHECK(ours.ok() == tree.ok(), "the DOM and the Node tree disagree on acceptance");
  if (ours.ok()) FUZZ_CHECK(tree->to_value() == *ours, "the Node tree converts to another value");
  if (!ours.ok()) FUZZ_CHECK(ours.error() == tree.error(), "the two forms report different errors");

  boost::json::parse_options options;
  options.max_depth = sorn::json::kMaxDepth;
  boost::system::error_code ec;
  const boost::json::value theirs = boost::json::parse(text, ec, {}, options);
  // Boost.JSON refuses exponents beyond its int range, which our reader
  // reads as any other (to zero, or out of range).
  if (ec == boost::json::error::exponent_overflow) return 0;
  if (!ours.ok() && !ec && ours.error().starts_with("number out of range")) {
    FUZZ_CHECK(reads_as_infinity(refused_number(text, ours.error())),
               "refused as out of range, but Boost.JSON reads no infinity there");
    return 0;
  }
  FUZZ_CHECK(ours.ok() == !ec, "acceptance differs from Boost.JSON");
  if (ours.ok()) FUZZ_CHECK(same_value(*ours, theirs), "value differs from Boost.JSON");
  return 0;
}
