#pragma once
// The scheduler's view of time: the UTC wall clock its cron times are
// matched against, and a sleep. Injected so tests drive time by hand.
#include "common/time/rfc3339.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

namespace sorn_lib::automation {

class SchedulerClock {
 public:
  virtual ~SchedulerClock() = default;
  virtual sorn::time::SystemTime now() = 0;
  // Returns once `wait` has passed on this clock, or early when the
  // operation is cancelled (the scheduler races it against its stop signal).
  virtual boost::asio::awaitable<void> sleep_for(std::chrono::nanoseconds wait) = 0;
};

// The system clock and a steady timer (saturating, never firing early).
std::shared_ptr<SchedulerClock> system_scheduler_clock();

// Rust's debug form of a duration, as the "(in {})" of the log line shows
// it: "149.5s", "2s", "999.999ms", "1.5µs", "7ns".
std::string duration_text(std::chrono::nanoseconds wait);

}  // namespace sorn_lib::automation
