/*
 * Builds steady-clock deadlines that clamp instead of overflowing, and waits for them on a timer.
 * saturating_deadline_ms narrows a millisecond count before handing it to saturating_deadline, and
 * either result can be passed to sleep_until.
 */
#include "common/async/sleep.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace sorn::async {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

std::chrono::steady_clock::time_point saturating_deadline(std::chrono::nanoseconds wait) {
  const Clock::time_point now = Clock::now();
  if (wait <= std::chrono::nanoseconds::zero()) return now;
  // Comparing the wait against the remaining room, rather than computing now + wait first, keeps
  // the sum itself from overflowing.
  const auto room = Clock::time_point::max() - now;
  if (wait >= room) return Clock::time_point::max();
  return now + std::chrono::duration_cast<Clock::duration>(wait);
}

std::chrono::steady_clock::time_point saturating_deadline_ms(std::uint64_t millis) {
  // kMaxMillis is nanoseconds::max() expressed in milliseconds. Any larger count would overflow
  // when converted to nanoseconds, so it goes straight to the largest expiry.
  constexpr auto kMaxMillis =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());
  if (millis >= kMaxMillis) return Clock::time_point::max();
  return saturating_deadline(std::chrono::milliseconds(static_cast<std::int64_t>(millis)));
}

asio::awaitable<void> sleep_until(std::chrono::steady_clock::time_point deadline) {
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  // as_tuple hands the timer's error back as a value, so a cancelled wait simply returns.
  co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace sorn::async
