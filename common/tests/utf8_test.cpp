#include "common/core/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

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

TEST(Utf8, PrefixCountsCharactersNotBytes) {
  EXPECT_EQ(sorn::utf8_prefix("abc", 2), "ab");
  EXPECT_EQ(sorn::utf8_prefix("abc", 5), "abc");
  EXPECT_EQ(sorn::utf8_prefix("", 3), "");
  EXPECT_EQ(sorn::utf8_prefix("abc", 0), "");
  // Two-, three- and four-byte characters are one each.
  EXPECT_EQ(sorn::utf8_prefix("\xc3\xa9\xed\x95\x9c\xf0\x9f\x98\x80z", 3), "\xc3\xa9\xed\x95\x9c\xf0\x9f\x98\x80");
  EXPECT_EQ(sorn::utf8_prefix("\xed\x95\x9c\xea\xb8\x80", 1), "\xed\x95\x9c");
}

}  // namespace
