/*
 * Tests the UTC formatters against a fixed instant. The fraction is left out when zero, and
 * otherwise printed with 3, 6 or 9 digits, the fewest that hold it exactly. The offset is written
 * as +00:00.
 */
#include "common/time/rfc3339.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using sorn::time::SystemTime;

// 2025-01-31T08:05:09 UTC
constexpr SystemTime kBase{seconds{1738310709}};

// 120 ms is 120000000 ns, a multiple of a million, so it prints as .120 rather than .12. 123456700
// ns is not a multiple of a thousand and needs all nine digits.
TEST(Rfc3339, FractionHasFewestExactDigits) {
  struct Case {
    nanoseconds extra;
    const char* text;
  };
  const Case cases[] = {
      {nanoseconds{0}, "2025-01-31T08:05:09+00:00"},
      {milliseconds{120}, "2025-01-31T08:05:09.120+00:00"},
      {milliseconds{1}, "2025-01-31T08:05:09.001+00:00"},
      {microseconds{123456}, "2025-01-31T08:05:09.123456+00:00"},
      {microseconds{1}, "2025-01-31T08:05:09.000001+00:00"},
      {nanoseconds{123456700}, "2025-01-31T08:05:09.123456700+00:00"},
      {nanoseconds{1}, "2025-01-31T08:05:09.000000001+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(sorn::time::rfc3339_utc(kBase + c.extra), c.text);
}

TEST(Rfc3339, CalendarEdges) {
  EXPECT_EQ(sorn::time::rfc3339_utc(SystemTime{}), "1970-01-01T00:00:00+00:00");
  // 2024-02-29T23:59:59.999 (leap day, last millisecond of the day)
  EXPECT_EQ(sorn::time::rfc3339_utc(SystemTime{seconds{1709251199} + milliseconds{999}}),
            "2024-02-29T23:59:59.999+00:00");
  // Before the epoch the fraction still counts forward within the second.
  EXPECT_EQ(sorn::time::rfc3339_utc(SystemTime{milliseconds{-1}}), "1969-12-31T23:59:59.999+00:00");
}

// utc_datetime_text drops the fraction rather than rounding, so 999 ms still shows second 09.
// unix_millis_now can only be bracketed between two clock readings, since its exact value is not
// known in advance.
TEST(Rfc3339, DateTimeTextAndNow) {
  EXPECT_EQ(sorn::time::utc_datetime_text(kBase + milliseconds{999}), "2025-01-31 08:05:09");
  const std::string now = sorn::time::now_rfc3339_utc();
  EXPECT_EQ(now.substr(now.size() - 6), "+00:00");
  EXPECT_EQ(now[10], 'T');
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const auto millis = sorn::time::unix_millis_now();
  const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, millis);
  EXPECT_LE(millis, after);
}

}  // namespace
