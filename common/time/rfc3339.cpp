/*
 * Formats SystemTime values as UTC text. civil splits an instant into calendar date, time of day
 * and leftover nanoseconds. rfc3339_utc writes these into a stack buffer with the shortest exact
 * fraction and a +00:00 offset, and utc_datetime_text writes them without a fraction.
 * unix_millis_now reads the system clock directly.
 */
#include "common/time/rfc3339.hpp"

#include <fmt/format.h>

#include <string_view>

namespace sorn::time {
namespace {

struct Civil {
  int year;
  unsigned month, day;
  long long hours, minutes, seconds;
  long long nanos;
};

// Flooring to days, rather than truncating, keeps instants before 1970 on the correct day. So -1
// ms gives 1969-12-31 with 86399 whole seconds, 23:59:59, and 999000000 nanoseconds.
Civil civil(SystemTime at) {
  using namespace std::chrono;
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const auto in_day = at - day;
  const auto whole = floor<seconds>(in_day);
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
          whole.count() / 3600, whole.count() / 60 % 60, whole.count() % 60,
          duration_cast<nanoseconds>(in_day - whole).count()};
}

}  // namespace

// Written digit by digit: it stamps every captured frame, and a general
// formatter costs several times more.
std::string rfc3339_utc(SystemTime at) {
  const Civil c = civil(at);
  // The longest output, with a four-digit year and nine fraction digits, is 35 characters, so 40
  // bytes hold it.
  char text[40];
  char* p = text;
  // Writes value right to left into exactly width characters, so small values get leading zeros,
  // then moves p past them.
  const auto digits = [&p](long long value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
    p += width;
  };
  // The clock's nanosecond count spans the years 1677 to 2262.
  digits(c.year, 4);
  *p++ = '-';
  digits(c.month, 2);
  *p++ = '-';
  digits(c.day, 2);
  *p++ = 'T';
  digits(c.hours, 2);
  *p++ = ':';
  digits(c.minutes, 2);
  *p++ = ':';
  digits(c.seconds, 2);
  if (c.nanos != 0) {
    *p++ = '.';
    // Picks the fewest of 3, 6 or 9 digits that hold the fraction exactly. 120000000 ns prints as
    // .120, and 1000 ns, not a multiple of a million, prints as .000001.
    if (c.nanos % 1'000'000 == 0) digits(c.nanos / 1'000'000, 3);
    else if (c.nanos % 1'000 == 0) digits(c.nanos / 1'000, 6);
    else digits(c.nanos, 9);
  }
  for (const char ch : std::string_view("+00:00")) *p++ = ch;
  return std::string(text, p);
}

std::string now_rfc3339_utc() { return rfc3339_utc(std::chrono::system_clock::now()); }

std::string utc_datetime_text(SystemTime at) {
  const Civil c = civil(at);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day, c.hours, c.minutes, c.seconds);
}

std::int64_t unix_millis_now() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace sorn::time
