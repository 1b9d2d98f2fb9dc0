/*
 * Tests the UTF-8 helpers. Validation refuses overlong forms, surrogates, values past the Unicode
 * range, and stray or missing continuation bytes. Case mapping follows Unicode for valid text and
 * changes only ASCII letters when the text is not UTF-8. Two cutters shorten text only at
 * character boundaries.
 */
#include "common/core/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Embedded NUL counts as valid, and the sv literals keep it and the bytes after it in the view.
TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {""sv, true},
      {"OXO"sv, true},
      {"plain ascii run then \xed\x95\x9c"sv, true},  // past the eight-byte steps
      {"\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"sv, true},  // each form's ends
      {"a\0b"sv, true},
      {"\xc0\xaf"sv, false},          // overlong '/'
      {"\xe0\x9f\xbf"sv, false},      // overlong three-byte
      {"\xf0\x8f\xbf\xbf"sv, false},  // overlong four-byte
      {"\xed\xa0\x80"sv, false},      // surrogate
      {"\xf4\x90\x80\x80"sv, false},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80"sv, false},
      {"\x80"sv, false},              // lone continuation
      {"\xed\x95"sv, false},          // cut short
      {"ab\xc3("sv, false},           // continuation missing
      {"12345678\xff"sv, false},
  };
  for (const Case& c : cases) EXPECT_EQ(sorn::valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Utf8, LowerCasesByTheUnicodeMapping) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    std::string_view lowered;
  };
  const Case cases[] = {
      {"PING Pong"sv, "ping pong"sv},
      {"\xc3\x84RGER \xce\xa3\xce\x9f\xce\xa3"sv, "\xc3\xa4rger \xcf\x83\xce\xbf\xcf\x82"sv},  // ÄRGER ΣΟΣ, final sigma
      {"\xed\x95\x9c" "A"sv, "\xed\x95\x9c" "a"sv},   // Hangul has no case
      {"A\0\xc3\x84" "B"sv, "a\0\xc3\xa4" "b"sv},      // nothing lost past a NUL
      {"AB\xff\xc3\x84"sv, "ab\xff\xc3\x84"sv},  // not UTF-8: ASCII letters only
  };
  for (const Case& c : cases) EXPECT_EQ(sorn::lower_case(c.text), c.lowered) << testing::PrintToString(c.text);
}

// upper_case can lengthen text, as straße becoming STRASSE shows. Invalid input still has its
// ASCII letters raised.
TEST(Utf8, UpperCasesByTheUnicodeMapping) {
  struct Case {
    std::string text, raised;
  } cases[] = {
      {"banker", "BANKER"}, {"BANKER", "BANKER"}, {"straße", "STRASSE"}, {"ǆ", "Ǆ"},
      {"bänker 1", "BÄNKER 1"}, {"", ""}, {std::string("a\0é", 4), std::string("A\0É", 4)},
      {"a\xff", "A\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(sorn::upper_case(c.text), c.raised) << testing::PrintToString(c.text);
}

// prefix_within_bytes returns the longest prefix of at most n bytes that ends on a character
// boundary. With two three-byte characters, 5 bytes keep only the first and 2 keep nothing.
// first_characters counts characters rather than bytes and stops at the end of shorter text.
TEST(Utf8, CutsEndOnCharacterBoundaries) {
  const std::string_view hangul = "\xed\x95\x9c\xea\xb8\x80";  // two three-byte characters
  EXPECT_EQ(sorn::prefix_within_bytes("abcdef", 4), "abcd");
  EXPECT_EQ(sorn::prefix_within_bytes("abc", 3), "abc");
  EXPECT_EQ(sorn::prefix_within_bytes(hangul, 5), hangul.substr(0, 3));
  EXPECT_EQ(sorn::prefix_within_bytes(hangul, 2), "");
  EXPECT_EQ(sorn::prefix_within_bytes(hangul, 6), hangul);
  EXPECT_EQ(sorn::first_characters(hangul, 1), hangul.substr(0, 3));
  EXPECT_EQ(sorn::first_characters(hangul, 2), hangul);
  EXPECT_EQ(sorn::first_characters("abc", 0), "");
  EXPECT_EQ(sorn::first_characters("abc", 50), "abc");
}

}  // namespace
