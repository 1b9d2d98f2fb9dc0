/*
 * Parses a semantic version text from left to right with one cursor. It reads three dot-separated
 * numbers, then an optional "-" pre-release part and an optional "+" build part, each a run of
 * dot-separated identifiers, and stops at the first character that does not fit. Cursor holds only
 * the text and a position. Each of its steps either moves past what it accepted or returns an
 * error naming the part or the position. parse_semantic_version returns the first error, so the
 * position in a message is where parsing stopped.
 */
#include "sorn_ruvu/src/app/semantic_version.hpp"

#include <fmt/format.h>

#include <limits>

namespace sorn_ruvu_lib::app {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  sorn::Error unexpected() const {
    if (at_end()) return sorn::fail(fmt::format("unexpected end of input at {}", pos_));
    return sorn::fail(fmt::format("unexpected character `{}` at {}", text_[pos_], pos_));
  }

  sorn::Result<std::uint64_t> number(std::string_view part) {
    std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!at_end() && is_digit(peek())) {
      std::uint64_t digit = static_cast<std::uint64_t>(peek() - '0');
      // The check runs before multiplying, because value*10+digit fits only while value <=
      // (max-digit)/10. For example, value 1844674407370955161 with digit 6 fails, since
      // (18446744073709551615-6)/10 is 1844674407370955160. With digit 5 it passes and gives the
      // maximum exactly.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        return sorn::fail(fmt::format("{} version number too large", part));
      value = value * 10 + digit;
      ++pos_;
    }
    // When no digit was read, the message names the character found there (or the end of input)
    // rather than a number fault.
    if (pos_ == start) return unexpected();
    // The check runs after the loop, so "0" alone passes while "01" fails, and a number that is
    // too large is reported before its leading zero.
    if (pos_ - start > 1 && text_[start] == '0')
      return sorn::fail(fmt::format("invalid leading zero in {} version number", part));
    return value;
  }

  sorn::Result<void> expect(char c) {
    if (at_end() || peek() != c) return unexpected();
    ++pos_;
    return sorn::success();
  }

  // Dot-separated identifiers up to the end or to `stop`.
  sorn::Result<std::string> identifiers(std::string_view part, bool numeric_without_zero, char stop) {
    std::size_t start = pos_;
    while (true) {
      std::size_t begin = pos_;
      bool all_digits = true;
      while (!at_end() && is_identifier_char(peek())) {
        // A segment counts as numeric only if every character is a digit, so "0a" keeps its
        // leading zero while "01" fails the check below.
        all_digits = all_digits && is_digit(peek());
        ++pos_;
      }
      // Empty segments are rejected: a leading dot, two dots in a row, a trailing dot, or "-" or
      // "+" with nothing after it.
      if (pos_ == begin) return sorn::fail(fmt::format("empty identifier segment in {}", part));
      if (numeric_without_zero && all_digits && pos_ - begin > 1 && text_[begin] == '0')
        return sorn::fail(fmt::format("invalid leading zero in {} identifier", part));
      // The stop character is left unconsumed for the caller. With '\0' as stop (build metadata),
      // only the end of the text ends the run normally.
      if (at_end() || peek() == stop) break;
      if (peek() != '.') return unexpected();
      ++pos_;
    }
    // The text excludes the "-" or "+" that the caller has already consumed.
    return std::string(text_.substr(start, pos_ - start));
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

sorn::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  // Checked first so an empty text gets its own message instead of "unexpected end of input at 0".
  if (text.empty()) return sorn::fail("empty string, expected a semver version");
  Cursor cursor(text);
  SemanticVersion version;
  auto major = cursor.number("major");
  if (!major.ok()) return std::move(major).take_error();
  if (auto dot = cursor.expect('.'); !dot.ok()) return std::move(dot).take_error();
  auto minor = cursor.number("minor");
  if (!minor.ok()) return std::move(minor).take_error();
  if (auto dot = cursor.expect('.'); !dot.ok()) return std::move(dot).take_error();
  auto patch = cursor.number("patch");
  if (!patch.ok()) return std::move(patch).take_error();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  // Pre-release is tried first, so "1.2.3-rc.1+b7" gives "rc.1" and "b7". A "-" after the "+" is
  // just an identifier character of the build.
  if (!cursor.at_end() && cursor.peek() == '-') {
    if (auto dash = cursor.expect('-'); !dash.ok()) return std::move(dash).take_error();
    // The pre-release part stops at '+' so the build step can take it, and its numeric identifiers
    // get the leading-zero check.
    auto pre = cursor.identifiers("pre-release", true, '+');
    if (!pre.ok()) return std::move(pre).take_error();
    version.pre_release = std::move(*pre);
  }
  if (!cursor.at_end() && cursor.peek() == '+') {
    if (auto plus = cursor.expect('+'); !plus.ok()) return std::move(plus).take_error();
    auto build = cursor.identifiers("build metadata", false, '\0');
    if (!build.ok()) return std::move(build).take_error();
    version.build = std::move(*build);
  }
  // Anything left over fails with its position, e.g. "1.2.3_x" gives "unexpected character `_` at
  // 5".
  if (!cursor.at_end()) return cursor.unexpected();
  return version;
}

}  // namespace sorn_ruvu_lib::app
