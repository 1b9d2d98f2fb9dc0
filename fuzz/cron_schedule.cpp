// A cron expression, optionally followed by a line with the time to search
// from (Unix seconds, within what a nanosecond clock holds). next_after must
// end and return a whole second strictly after its input, or none; searching
// again from just before that second finds the same second.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/automation/cron_schedule.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace automation = sorn_lib::automation;
using sorn::time::SystemTime;

namespace {

constexpr std::int64_t kDefaultAfter = 1773133350;  // 2026-03-10 09:02:30
constexpr std::int64_t kLimit = 9'000'000'000;        // seconds either side of 1970

SystemTime read_after(std::string_view line) {
  std::int64_t seconds = kDefaultAfter;
  std::int64_t millis = 0;
  const char* end = line.data() + line.size();
  auto [next, error] = std::from_chars(line.data(), end, seconds);
  if (error != std::errc{}) seconds = kDefaultAfter;
  if (next < end && *next == '.') std::from_chars(next + 1, end, millis);
  seconds = std::clamp<std::int64_t>(seconds, -kLimit, kLimit);
  millis = std::clamp<std::int64_t>(millis, 0, 999);
  return SystemTime(std::chrono::seconds(seconds)) + std::chrono::milliseconds(millis);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view cron = input.substr(0, newline);
  const SystemTime after =
      newline == std::string_view::npos ? read_after({}) : read_after(input.substr(newline + 1));

  auto schedule = automation::CronSchedule::parse(cron);
  if (!schedule) return 0;
  SystemTime from = after;
  for (int step = 0; step < 3; ++step) {
    const auto found = schedule->next_after(from);
    if (!found) return 0;
    FUZZ_CHECK(*found > from, "next_after is not after its input");
    FUZZ_CHECK(std::chrono::floor<std::chrono::seconds>(*found) == *found, "next_after is not a whole second");
    const auto again = schedule->next_after(*found - std::chrono::milliseconds(1));
    FUZZ_CHECK(again && *again == *found, "next_after skips the second it found");
    from = *found;
  }
  return 0;
}
