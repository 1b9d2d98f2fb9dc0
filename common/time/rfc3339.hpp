#pragma once
// RFC 3339 UTC texts: "2026-12-14T08:58:06+00:00", the fraction omitted when
// zero, else 3, 6 or 9 digits, the fewest that are exact. Never "Z".
#include <chrono>
#include <cstdint>
#include <string>

namespace sorn::time {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

std::string rfc3339_utc(SystemTime at);
std::string now_rfc3339_utc();

// "%Y-%m-%d %H:%M:%S" in UTC, no zone designator.
std::string utc_datetime_text(SystemTime at);

// Milliseconds since the Unix epoch.
std::int64_t unix_millis_now();

}  // namespace sorn::time
