/*
 * Supplies the production SchedulerClock, which reads the system wall clock and sleeps until a
 * saturating steady deadline. Also provides duration_text, which picks the largest unit not above
 * the value and prints the remainder as a decimal fraction without trailing zeros.
 */
#include "sorn/src/automation/scheduler_clock.hpp"

#include "common/async/sleep.hpp"

#include <string>

namespace sorn_lib::automation {

namespace {

class SystemClock final : public SchedulerClock {
 public:
  sorn::time::SystemTime now() override { return std::chrono::system_clock::now(); }
  boost::asio::awaitable<void> sleep_for(std::chrono::nanoseconds wait) override {
    co_await sorn::async::sleep_until(sorn::async::saturating_deadline(wait));
  }
};

// integer part, then the fraction of `unit` without trailing zeros.
std::string decimal(std::uint64_t value, std::uint64_t unit, std::string_view suffix) {
  std::string out = std::to_string(value / unit);
  std::uint64_t fraction = value % unit;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Pads the fraction to the unit's digit count minus one: 1.05 s is 1'050'000'000 ns, whose
    // fraction 50'000'000 is padded to 050000000, then trimmed to 05.
    digits.insert(0, std::to_string(unit).size() - 1 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += '.' + digits;
  }
  return out + std::string(suffix);
}

}  // namespace

std::shared_ptr<SchedulerClock> system_scheduler_clock() { return std::make_shared<SystemClock>(); }

std::string duration_text(std::chrono::nanoseconds wait) {
  // Negative waits print as 0ns.
  const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(wait.count(), 0));
  if (ns >= 1'000'000'000) return decimal(ns, 1'000'000'000, "s");
  if (ns >= 1'000'000) return decimal(ns, 1'000'000, "ms");
  if (ns >= 1'000) return decimal(ns, 1'000, "µs");
  return std::to_string(ns) + "ns";
}

}  // namespace sorn_lib::automation
