#pragma once
// A scheduler on a single-threaded io_context driven by hand: a fake clock
// whose sleeps end only when the test advances time, and fake runs that
// last a set time, stop at a one-second "step" boundary after an abort, and
// log their start and end (target "test::run") beside the scheduler's lines.
#include "sorn/src/automation/scheduler.hpp"

#include "fixtures/log_capture.hpp"

#include "common/log/log.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <ctime>
#include <list>
#include <optional>

namespace sorn_test {

namespace asio = boost::asio;
using sorn::time::SystemTime;

inline SystemTime utc(const char* text) {
  std::tm tm{};
  strptime(text, "%Y-%m-%d %H:%M:%S", &tm);
  return SystemTime(std::chrono::seconds(timegm(&tm)));
}

// Sleeps run on the fake's steady time; the wall clock that now() reads can
// be set back apart from it, as a user or a time service would.
class FakeClock final : public sorn_lib::automation::SchedulerClock {
 public:
  explicit FakeClock(SystemTime start) : now_(start) {}

  SystemTime now() override { return now_ + wall_shift_; }

  asio::awaitable<void> sleep_for(std::chrono::nanoseconds wait) override {
    const SystemTime due = now_ + wait;
    asio::steady_timer timer(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    auto entry = timers_.insert(timers_.end(), &timer);
    while (now_ < due) {
      co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
      const auto state = co_await asio::this_coro::cancellation_state;
      if (state.cancelled() != asio::cancellation_type::none) break;
    }
    timers_.erase(entry);
  }

  // Moves time on so that now() reads `to`, and wakes every sleeper to look at it.
  void set(SystemTime to) {
    now_ = to - wall_shift_;
    for (auto* timer : timers_) timer->cancel();
  }

  // Sets the wall clock back; sleepers go on as before.
  void set_wall_back(std::chrono::nanoseconds by) { wall_shift_ -= by; }

 private:
  SystemTime now_;  // steady time, on the wall clock's scale
  std::chrono::nanoseconds wall_shift_{0};
  std::list<asio::steady_timer*> timers_;
};

class SchedulerHarness {
 public:
  explicit SchedulerHarness(const char* start)
      : clock(std::make_shared<FakeClock>(utc(start))),
        scheduler(context.get_executor(), clock),
        work_(context.get_executor()) {}

  // Runs everything that is ready.
  void drain() {
    while (context.poll() > 0) {
    }
  }

  // Runs the task to its end; what it threw is thrown here, so a fault
  // fails the test instead of passing for a default answer.
  template <class T>
  T run(asio::awaitable<T> task) {
    std::optional<T> out;
    std::exception_ptr thrown;
    asio::co_spawn(context, std::move(task), [&](std::exception_ptr error, T value) {
      thrown = error;
      if (!error) out = std::move(value);
    });
    drain();
    if (thrown) std::rethrow_exception(thrown);
    EXPECT_TRUE(out.has_value());
    return std::move(*out);
  }
  void run(asio::awaitable<void> task) {
    bool done = false;
    std::exception_ptr thrown;
    asio::co_spawn(context, std::move(task), [&](std::exception_ptr error) {
      thrown = error;
      done = true;
    });
    drain();
    if (thrown) std::rethrow_exception(thrown);
    EXPECT_TRUE(done);
  }

  // Advances the fake time in 10 ms steps, letting everything react.
  void advance(std::chrono::milliseconds by) {
    const SystemTime end = clock->now() + by;
    while (clock->now() < end) {
      clock->set(std::min(end, clock->now() + std::chrono::milliseconds(10)));
      drain();
    }
  }

  void configure(const char* cron, const char* policy, bool enabled = true) {
    auto updated = run(scheduler.update_automation_config(enabled, cron, R"({"flows":[]})", policy));
    ASSERT_TRUE(updated.ok()) << updated.error();
  }

  void start() { run(scheduler.start_scheduler(runner())); }
  void stop() { run(scheduler.stop_scheduler()); }

  // Fake runs take `run_length` of fake time, in one-second steps.
  sorn_lib::automation::WorkflowRunner runner() {
    sorn_lib::automation::WorkflowRunner out;
    out.run = [this](std::vector<sorn_lib::workflow::FlowStep>) -> asio::awaitable<sorn_lib::workflow::WorkflowResult> {
      const int id = ++runs_started;
      const std::uint64_t generation = abort_generation;
      SORN_LOG_INFO("test::run", "run {} started at {}", id, sorn::time::utc_datetime_text(clock->now()));
      sorn_lib::workflow::WorkflowResult result;
      result.success = true;
      for (auto left = run_length; left > std::chrono::seconds::zero(); left -= std::chrono::seconds(1)) {
        if (abort_generation != generation) {
          result.success = false;
          break;
        }
        co_await clock->sleep_for(std::chrono::seconds(1));
      }
      SORN_LOG_INFO("test::run", "run {} ended at {}", id, sorn::time::utc_datetime_text(clock->now()));
      co_return result;
    };
    out.abort = [this]() -> asio::awaitable<void> {
      ++abort_generation;
      co_return;
    };
    return out;
  }

  // The scheduler's and the runs' lines, in order.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& line : logs.lines())
      if (line.target == "sorn_lib::automation" || line.target == "test::run") out.push_back(line.message);
    return out;
  }

  LogCapture logs{"info"};
  asio::io_context context;
  std::shared_ptr<FakeClock> clock;
  sorn_lib::automation::AutomationScheduler scheduler;
  std::chrono::seconds run_length{0};
  int runs_started = 0;
  std::uint64_t abort_generation = 0;

 private:
  asio::executor_work_guard<asio::io_context::executor_type> work_;
};

}  // namespace sorn_test
