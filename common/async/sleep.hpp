#pragma once
// Timer waits that never overflow: a wait longer than the steady timer can
// express saturates at its largest expiry instead of wrapping round into an
// expiry in the past (which would fire at once).
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>

namespace sorn::async {

// now + wait, or the largest expiry when that does not fit. A negative wait
// is no wait.
std::chrono::steady_clock::time_point saturating_deadline(std::chrono::nanoseconds wait);
std::chrono::steady_clock::time_point saturating_deadline_ms(std::uint64_t millis);

// Sleeps on the calling coroutine's executor until the deadline. Ends early,
// without throwing, when the operation is cancelled.
boost::asio::awaitable<void> sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace sorn::async
