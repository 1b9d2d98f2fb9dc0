/*
 * Tests CronSchedule on expressions with seconds first, six or seven fields, and an optional year
 * last. at builds a UTC instant from text plus milliseconds, and next parses an expression and
 * renders its next time after that instant, "none", or the parse error. The first test checks next
 * times in a table, including steps, ranges, names, both day fields, leap days and steps past a
 * field's end. The second test checks error messages and that source keeps the text as given.
 */
#include "sorn/src/automation/cron_schedule.hpp"

#include "common/time/rfc3339.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace sorn_lib::automation {
namespace {

using sorn::time::SystemTime;

// "YYYY-MM-DD HH:MM:SS" (UTC) plus an optional fraction in milliseconds.
SystemTime at(const std::string& text, int millis = 0) {
  std::tm tm{};
  // timegm reads the fields as UTC, so the results do not depend on the machine's time zone.
  strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  // The milliseconds let a case start inside a second: from 09:04:59.999 the next whole match is
  // still 09:05:00.
  return SystemTime(std::chrono::seconds(timegm(&tm))) + std::chrono::milliseconds(millis);
}

std::string next(const std::string& cron, const SystemTime& after) {
  auto schedule = CronSchedule::parse(cron);
  // A parse error is returned as text, so a table case can expect it as a string.
  if (!schedule) return "error: " + schedule.error();
  const auto found = schedule->next_after(after);
  // An empty result from next_after is printed as "none", as in the year 2020-2025 and 30 February
  // cases.
  return found ? sorn::time::utc_datetime_text(*found) : "none";
}

// Worked example: "5/20" matches seconds 5, 25 and 45, and an exact match is not after, so from
// 00:00:45 the next time is 00:01:05. Likewise "9-17/4" gives hours 9, 13 and 17, so from 13:00
// the next time is 17:00.
TEST(CronSchedule, NextAfterFindsTheFirstMatchingSecond) {
  const struct {
    std::string cron;
    std::string after;
    int millis;
    std::string expected;
  } cases[] = {
      {"0 */5 * * * *", "2026-03-10 09:02:30", 0, "2026-03-10 09:05:00"},
      {"0 */5 * * * *", "2026-03-10 09:05:00", 0, "2026-03-10 09:10:00"},  // an exact match is not after
      {"0 */5 * * * *", "2026-03-10 09:04:59", 999, "2026-03-10 09:05:00"},
      {"*/2 * * * * *", "2026-03-10 09:00:01", 500, "2026-03-10 09:00:02"},
      {"  10,20,40   0  12 * * *  ", "2026-03-10 12:00:20", 0, "2026-03-10 12:00:40"},
      {"0 0 9-11 * * *", "2026-03-10 11:30:00", 0, "2026-03-11 09:00:00"},
      {"0 0 9-17/4 * * *", "2026-03-10 13:00:00", 0, "2026-03-10 17:00:00"},
      {"5/20 * * * * *", "2026-03-10 00:00:45", 0, "2026-03-10 00:01:05"},
      {"0 0 0 1 jan,Jul ?", "2026-03-10 00:00:00", 0, "2026-07-01 00:00:00"},
      {"0 0 8 ? * MON-fri", "2026-03-13 09:00:00", 0, "2026-03-16 08:00:00"},  // Friday after 8 -> Monday
      {"0 0 0 ? * 1", "2026-03-10 00:00:00", 0, "2026-03-15 00:00:00"},        // 1 = Sunday
      {"0 0 0 13 * FRI", "2026-03-14 00:00:00", 0, "2026-11-13 00:00:00"},    // both day fields must match
      {"0 0 0 29 2 ?", "2026-03-01 00:00:00", 0, "2028-02-29 00:00:00"},
      {"0 0 0 31 * *", "2026-04-01 00:00:00", 0, "2026-05-31 00:00:00"},
      {"59 59 23 31 12 *", "2026-12-31 23:59:59", 0, "2027-12-31 23:59:59"},
      {"0 0 0 1 1 * 2030/2", "2026-03-10 00:00:00", 0, "2030-01-01 00:00:00"},
      {"0 0 0 * * * 2027", "2026-12-31 23:59:59", 0, "2027-01-01 00:00:00"},
      {"0 0 0 * * * 2020-2025", "2026-03-10 00:00:00", 0, "none"},
      {"0 0 0 30 2 *", "2026-03-10 00:00:00", 0, "none"},
      {"59 59 23 31 12 * 2099", "2099-12-31 23:59:59", 0, "none"},
      // A step past the field's end leaves only the first value.
      {"1/2147483647 * * * * *", "2026-03-10 09:00:01", 0, "2026-03-10 09:01:01"},
      {"59/2147483647 * * * * *", "2026-03-10 09:00:00", 0, "2026-03-10 09:00:59"},
      {"0-59/60 0 0 * * *", "2026-03-10 00:00:00", 0, "2026-03-11 00:00:00"},
      {"0 0 0 1 1 * 1970/2147483647", "1969-06-01 00:00:00", 0, "1970-01-01 00:00:00"},
      {"0 0 0 1 1 * 1970/2147483647", "2026-03-10 00:00:00", 0, "none"},
      {"0 0 0 1 1 * 2030/2147483647", "2026-03-10 00:00:00", 0, "2030-01-01 00:00:00"},
  };
  // A failure prints the expression and the start time to identify the case.
  for (const auto& c : cases) EXPECT_EQ(next(c.cron, at(c.after, c.millis)), c.expected) << c.cron << " after " << c.after;
}

TEST(CronSchedule, ParseErrorsNameFieldAndItem) {
  const struct {
    std::string cron;
    std::string error;
  } cases[] = {
      {"0 */5 * * *", "expected 6 or 7 fields (second minute hour day-of-month month day-of-week [year]), found 5"},
      {"   ", "expected 6 or 7 fields (second minute hour day-of-month month day-of-week [year]), found 0"},
      {"0 0 0 * * * * *", "expected 6 or 7 fields (second minute hour day-of-month month day-of-week [year]), found 8"},
      {"0 61 * * * *", "minute field: invalid item '61': 61 is outside 0-59"},
      {"0 0 * ? * *", ""},
      {"? 0 * * * *", "second field: invalid item '?': '?' is only allowed in the day fields"},
      {"0 0 0 L * *", "day of month field: invalid item 'L': 'L' is not a value"},
      {"0 0 0 * * 2#1", "day of week field: invalid item '2#1': '2#1' is not a value"},
      {"0 0 0 * * 0", "day of week field: invalid item '0': 0 is outside 1-7"},
      {"0 0 0 * FOO *", "month field: invalid item 'FOO': 'FOO' is not a value"},
      {"*/0 * * * * *", "second field: invalid item '*/0': the step must be a whole number of at least 1"},
      {"0 0 5-2 * * *", "hour field: invalid item '5-2': the range runs backwards"},
      {"0 1,,2 * * * *", "minute field: invalid item '': a value is missing"},
      {"0 0 0 * * * 1969", "year field: invalid item '1969': 1969 is outside 1970-2099"},
  };
  for (const auto& c : cases) {
    const auto schedule = CronSchedule::parse(c.cron);
    // An empty expected error means the expression must parse, as with "?" in the day-of-month
    // field.
    if (c.error.empty()) {
      EXPECT_TRUE(schedule.ok()) << c.cron << ": " << schedule.error();
    } else {
      ASSERT_FALSE(schedule.ok()) << c.cron;
      EXPECT_EQ(schedule.error(), c.error) << c.cron;
    }
  }
  // source returns the expression as given, with its outer spaces kept.
  EXPECT_EQ(CronSchedule::parse(" 0 0 * * * * ")->source(), " 0 0 * * * * ");
}

}  // namespace
}  // namespace sorn_lib::automation
