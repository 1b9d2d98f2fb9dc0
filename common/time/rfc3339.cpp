#include "common/time/rfc3339.hpp"

#include <fmt/format.h>

namespace sorn::time {
namespace {

struct Civil {
  int year;
  unsigned month, day;
  long long hours, minutes, seconds;
  long long nanos;
};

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

std::string rfc3339_utc(SystemTime at) {
  const Civil c = civil(at);
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day, c.hours, c.minutes, c.seconds);
  if (c.nanos % 1'000'000 == 0) {
    if (c.nanos != 0) fmt::format_to(std::back_inserter(out), ".{:03}", c.nanos / 1'000'000);
  } else if (c.nanos % 1'000 == 0) {
    fmt::format_to(std::back_inserter(out), ".{:06}", c.nanos / 1'000);
  } else {
    fmt::format_to(std::back_inserter(out), ".{:09}", c.nanos);
  }
  out.append("+00:00");
  return out;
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
