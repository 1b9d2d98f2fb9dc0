/*
 * Parses seconds-first cron expressions of six or seven blank-separated fields into one bit set
 * per field, then searches forward for the next matching second. A field is a comma list of items,
 * where each item is "*", "?" (day fields only), a value or a range, optionally followed by
 * "/step". Months and weekdays also accept three-letter English names in any case. Parsing stops
 * at the first field that fails and reports that field's message. Without a year field, every year
 * from 1970 to 2099 matches. Both the day-of-month and the day-of-week field must match for a day
 * to count. The search never passes 2099.
 */
#include "sorn/src/automation/cron_schedule.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <chrono>
#include <vector>

namespace sorn_lib::automation {

namespace {

namespace chrono = std::chrono;

// Years outside this span are never matched; next_after stops at the end of 2099.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;

struct FieldSpec {
  std::string_view name;
  int low;
  int high;
  bool day_field;  // takes '?'
  const std::array<std::string_view, 12>* names;  // names[i] is low + i
  // Only the year field shifts its bits; months and weekdays keep their own numbers, so bit 0
  // stays unused for them.
  int bit_base;    // value v is bit v - bit_base
};

constexpr std::array<std::string_view, 12> kMonthNames{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 12> kDayNames{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Weekday 1 is Sunday, matching the name order and the +1 applied to the C weekday encoding in
// next_after.
constexpr std::array<FieldSpec, 7> kFields{{
    {"second", 0, 59, false, nullptr, 0},
    {"minute", 0, 59, false, nullptr, 0},
    {"hour", 0, 23, false, nullptr, 0},
    {"day of month", 1, 31, true, nullptr, 0},
    {"month", 1, 12, false, &kMonthNames, 0},
    {"day of week", 1, 7, true, &kDayNames, 0},
    {"year", kFirstYear, kLastYear, false, nullptr, kFirstYear},
}};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Runs of blanks of any length split fields, and leading or trailing blanks make no empty field.
std::vector<std::string_view> split_blanks(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// One value of a field: digits or, where the field has them, a name.
sorn::Result<int> read_value(std::string_view text, const FieldSpec& spec) {
  if (text.empty()) return sorn::fail("a value is missing");
  if (spec.names != nullptr) {
    for (std::size_t i = 0; i < spec.names->size(); ++i)
      if (!(*spec.names)[i].empty() && equal_ignoring_case(text, (*spec.names)[i])) return spec.low + static_cast<int>(i);
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits; a sign, a trailing character or an int overflow is rejected.
  if (ec != std::errc{} || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
    return sorn::fail(fmt::format("'{}' is not a value", text));
  if (value < spec.low || value > spec.high)
    return sorn::fail(fmt::format("{} is outside {}-{}", value, spec.low, spec.high));
  return value;
}

// Sets the bits of the values the item selects.
template <std::size_t N>
sorn::Result<void> read_item(std::string_view item, const FieldSpec& spec, std::bitset<N>& bits) {
  int step = 1;
  bool stepped = false;
  if (const auto slash = item.find('/'); slash != std::string_view::npos) {
    const std::string_view step_text = item.substr(slash + 1);
    const auto [end, ec] = std::from_chars(step_text.data(), step_text.data() + step_text.size(), step);
    // An empty, non-numeric, partly numeric or zero step is rejected.
    if (step_text.empty() || ec != std::errc{} || end != step_text.data() + step_text.size() || step < 1)
      return sorn::fail("the step must be a whole number of at least 1");
    item = item.substr(0, slash);
    stepped = true;
  }
  int first = spec.low;
  int last = spec.high;
  if (item == "?") {
    if (!spec.day_field) return sorn::fail("'?' is only allowed in the day fields");
  } else if (item != "*") {
    // Only the first dash splits a range; with no dash, substr takes the whole item.
    const auto dash = item.find('-');
    auto from = read_value(item.substr(0, dash), spec);
    if (!from) return std::move(from).take_error();
    first = *from;
    if (dash != std::string_view::npos) {
      auto to = read_value(item.substr(dash + 1), spec);
      if (!to) return std::move(to).take_error();
      last = *to;
      if (last < first) return sorn::fail("the range runs backwards");
    } else if (!stepped) {
      // For example "5/20" in seconds keeps last at 59 and selects 5, 25 and 45, whereas "5" alone
      // selects only 5.
      last = first;  // a single value; "v/s" runs to the field's end
    }
  }
  // Counted from the distance left, so a step beyond the field's width ends
  // after the first value instead of overflowing past INT_MAX.
  for (int v = first;; v += step) {
    bits.set(static_cast<std::size_t>(v - spec.bit_base));
    // Example "10-20/5": v runs 10, 15, 20, and at 20 the distance left is 0, which is below 5, so
    // the loop stops; "0/100" in seconds sets only 0.
    if (last - v < step) break;
  }
  return {};
}

// Items are split on commas and read one by one into the same bit set, so items add together; an
// empty item such as in "1,,2" fails with "a value is missing".
template <std::size_t N>
sorn::Result<void> read_field(std::string_view text, const FieldSpec& spec, std::bitset<N>& bits) {
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    if (auto read = read_item(item, spec, bits); !read)
      return sorn::fail(fmt::format("{} field: invalid item '{}': {}", spec.name, item, read.error()));
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

// Linear scan for the first set value from `value` up to `high`; a start above `high` yields none.
template <std::size_t N>
std::optional<int> first_at_or_after(const std::bitset<N>& bits, int bit_base, int value, int high) {
  for (int v = value; v <= high; ++v)
    if (bits.test(static_cast<std::size_t>(v - bit_base))) return v;
  return std::nullopt;
}

}  // namespace

// Checks the field count before reading any field, and keeps the original text in source_.
sorn::Result<CronSchedule> CronSchedule::parse(std::string_view text) {
  const std::vector<std::string_view> fields = split_blanks(text);
  if (fields.size() != 6 && fields.size() != 7)
    return sorn::fail("expected 6 or 7 fields (second minute hour day-of-month month day-of-week [year]), found " +
                      std::to_string(fields.size()));
  CronSchedule schedule;
  schedule.source_ = std::string(text);
  sorn::Result<void> read;
  auto field = [&](std::size_t i, auto& bits) {
    // Once a field fails, later fields are skipped, so the first failing field's message is the
    // one returned.
    if (read) read = read_field(fields[i], kFields[i], bits);
  };
  field(0, schedule.seconds_);
  field(1, schedule.minutes_);
  field(2, schedule.hours_);
  field(3, schedule.days_of_month_);
  field(4, schedule.months_);
  field(5, schedule.days_of_week_);
  if (fields.size() == 7)
    field(6, schedule.years_);
  else
    schedule.years_.set();
  if (!read) return sorn::fail(read.error());
  return schedule;
}

// Field by field from the largest: a field that does not match moves to its
// next matching value and resets every smaller field to its start.
std::optional<sorn::time::SystemTime> CronSchedule::next_after(sorn::time::SystemTime after) const {
  // The search starts one whole second after `after`, so the result is strictly later; 10:00:00.5
  // starts at 10:00:01.
  const auto start = chrono::floor<chrono::seconds>(after) + chrono::seconds(1);
  chrono::sys_days day = chrono::floor<chrono::days>(start);
  chrono::hh_mm_ss<chrono::seconds> clock(start - day);
  int hour = static_cast<int>(clock.hours().count());
  int minute = static_cast<int>(clock.minutes().count());
  int second = static_cast<int>(clock.seconds().count());

  auto next_day = [&](chrono::sys_days to) {
    day = to;
    hour = minute = second = 0;
  };
  for (;;) {
    const chrono::year_month_day date(day);
    const int year = static_cast<int>(date.year());
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    if (year > kLastYear) return std::nullopt;
    // A time before 1970 jumps to the first day of 1970.
    if (year < kFirstYear) {
      next_day(chrono::sys_days(chrono::year(kFirstYear) / 1 / 1));
      continue;
    }
    if (!years_.test(static_cast<std::size_t>(year - kFirstYear))) {
      const auto y = first_at_or_after(years_, kFirstYear, year + 1, kLastYear);
      if (!y) return std::nullopt;
      next_day(chrono::sys_days(chrono::year(*y) / 1 / 1));
      continue;
    }
    if (!months_.test(static_cast<std::size_t>(month))) {
      const auto m = first_at_or_after(months_, 0, month + 1, 12);
      // A later matching month in the same year is used if there is one; otherwise the search
      // restarts on January 1 of the next year, where the year check runs again.
      next_day(m ? chrono::sys_days(date.year() / chrono::month(static_cast<unsigned>(*m)) / 1) : chrono::sys_days((date.year() + chrono::years(1)) / 1 / 1));
      continue;
    }
    const unsigned weekday = chrono::weekday(day).c_encoding() + 1;  // 1 = Sunday
    // A day failing either day field moves to the next day; "?" set every bit, so it never rejects
    // a day. An impossible date such as February 31 steps day by day until 2099 ends the search
    // with none.
    if (!days_of_month_.test(static_cast<unsigned>(date.day())) || !days_of_week_.test(weekday)) {
      next_day(day + chrono::days(1));
      continue;
    }
    const auto h = first_at_or_after(hours_, 0, hour, 23);
    if (!h) {
      next_day(day + chrono::days(1));
      continue;
    }
    // Moving to a later hour restarts its minute and second at zero; staying in the same hour
    // keeps the start's minute and second.
    if (*h != hour) hour = *h, minute = second = 0;
    const auto m = first_at_or_after(minutes_, 0, minute, 59);
    if (!m) {
      ++hour, minute = second = 0;
      // An hour past 23 moves to the next day; otherwise the loop checks the date again and then
      // searches the new hour.
      if (hour > 23) next_day(day + chrono::days(1));
      continue;
    }
    if (*m != minute) minute = *m, second = 0;
    const auto s = first_at_or_after(seconds_, 0, second, 59);
    if (!s) {
      ++minute, second = 0;
      // Carries a second overflow into the minute and a minute overflow into the hour, then into
      // the next day past 23.
      if (minute > 59) ++hour, minute = 0;
      if (hour > 23) next_day(day + chrono::days(1));
      continue;
    }
    // Every field matched: the day's midnight plus the found hour, minute and second.
    return sorn::time::SystemTime(day) + chrono::hours(hour) + chrono::minutes(minute) + chrono::seconds(*s);
  }
}

}  // namespace sorn_lib::automation
