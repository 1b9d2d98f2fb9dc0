#include "common/async/runtime.hpp"

#include "async_test_support.hpp"
#include "common/async/offload.hpp"
#include "common/async/serial_executor.hpp"
#include "common/log/log.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <set>
#include <stdexcept>

namespace sorn::async {
namespace {

using namespace testing;

TEST(AsyncRuntime, BlockOnReturnsResultOrRethrows) {
  Runtime rt(2);
  EXPECT_EQ(rt.block_on([]() -> asio::awaitable<int> { co_return 42; }()), 42);
  EXPECT_THROW(rt.block_on([]() -> asio::awaitable<void> {
                 throw std::runtime_error("boom");
                 co_return;
               }()),
               std::runtime_error);
  // The runtime keeps working after a task failed.
  EXPECT_EQ(rt.block_on([]() -> asio::awaitable<std::string> { co_return "ok"; }()), "ok");
}

TEST(AsyncRuntime, SpawnRunsTasksAndLogsTheirFailure) {
  EventLog logged;
  log::set_filter("");
  log::set_sink([&logged](const log::Record& r) {
    if (r.level == log::Level::error) logged.add(std::string(r.target) + " " + std::string(r.message));
  });
  {
    Runtime rt(2);
    std::atomic<int> ran{0};
    rt.spawn([]() -> asio::awaitable<void> {
      throw std::runtime_error("disk gone");
      co_return;
    }());
    // A plain handler that throws does not take the frame thread down either.
    asio::post(rt.executor(), [] { throw std::runtime_error("bad handler"); });
    for (int i = 0; i < 10; ++i) start(rt, [&ran]() -> asio::awaitable<void> { ++ran; co_return; });
    EXPECT_TRUE(eventually([&] { return ran.load() == 10 && logged.size() == 2; }));
    EXPECT_EQ(rt.block_on([]() -> asio::awaitable<int> { co_return 3; }()), 3);
  }
  log::set_sink(nullptr);
  auto events = logged.events();
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"sorn::async::runtime [Runtime] Handler failed: bad handler",
                                              "sorn::async::runtime [Runtime] Task failed: disk gone"}));
}

TEST(AsyncRuntime, StopEndsParkedWorkAndIsRepeatable) {
  std::atomic<bool> stopped_from_inside{false};
  {
    Runtime rt(3);
    // A task waiting forever does not keep stop() from returning.
    start(rt, []() -> asio::awaitable<void> {
      asio::steady_timer forever(co_await asio::this_coro::executor, std::chrono::hours(1));
      co_await forever.async_wait(asio::use_awaitable);
    });
    rt.stop();
    rt.stop();
    EXPECT_THROW(rt.block_on([]() -> asio::awaitable<int> { co_return 1; }()), std::logic_error);
  }
  {
    // Blocking the frame thread on itself would deadlock: refused.
    Runtime rt(2);
    bool refused = rt.block_on([&rt]() -> asio::awaitable<bool> {
      try {
        rt.block_on([]() -> asio::awaitable<void> { co_return; }());
      } catch (const std::logic_error&) {
        co_return true;
      }
      co_return false;
    }());
    EXPECT_TRUE(refused);
  }
  {
    // The frame thread may stop its own runtime.
    Runtime rt(2);
    start(rt, [&rt, &stopped_from_inside]() -> asio::awaitable<void> {
      rt.stop();
      stopped_from_inside = true;
      co_return;
    });
    EXPECT_TRUE(eventually([&] { return stopped_from_inside.load(); }));
  }
}

// Every task runs on the one frame thread; offloaded work runs on another
// thread and the task resumes on the frame thread with its result, its
// exception, or after a call that returns nothing.
TEST(AsyncRuntime, TasksShareOneFrameThreadAndOffloadedWorkComesBackToIt) {
  Runtime rt(2);
  std::mutex mutex;
  std::set<std::thread::id> task_threads;
  std::atomic<int> done{0};
  for (int i = 0; i < 8; ++i) {
    start(rt, [&]() -> asio::awaitable<void> {
      {
        std::lock_guard lock(mutex);
        task_threads.insert(std::this_thread::get_id());
      }
      ++done;
      co_return;
    });
  }
  ASSERT_TRUE(eventually([&] { return done.load() == 8; }));
  EXPECT_EQ(task_threads.size(), 1u);
  EXPECT_NE(*task_threads.begin(), std::this_thread::get_id());

  struct Seen {
    bool work_on_pool = false;
    bool work_on_frame = true;
    bool back_on_frame = false;
    int value = 0;
    bool void_ran = false;
    std::string failure;
  };
  const Seen seen = rt.block_on([&rt]() -> asio::awaitable<Seen> {
    Seen out;
    auto answer = [&] {
      out.work_on_pool = rt.blocking_pool().running_in_this_thread();
      out.work_on_frame = rt.on_frame_thread();
      return 41 + 1;
    };
    out.value = co_await offload(std::move(answer));
    out.back_on_frame = rt.on_frame_thread();
    auto nothing = [&out] { out.void_ran = true; };
    co_await offload(std::move(nothing));
    try {
      auto failing = []() -> int { throw std::runtime_error("disk gone"); };
      co_await offload(std::move(failing));
    } catch (const std::runtime_error& e) {
      out.failure = e.what();
    }
    out.back_on_frame = out.back_on_frame && rt.on_frame_thread();
    co_return out;
  }());
  EXPECT_TRUE(seen.work_on_pool);
  EXPECT_FALSE(seen.work_on_frame);
  EXPECT_TRUE(seen.back_on_frame);
  EXPECT_EQ(seen.value, 42);
  EXPECT_TRUE(seen.void_ran);
  EXPECT_EQ(seen.failure, "disk gone");
}

// A call that blocks, handed to the pool, leaves the frame thread free: a
// timer on it fires while the call still waits.
TEST(AsyncRuntime, BlockingCallOnThePoolDoesNotStallATimerOnTheFrameThread) {
  Runtime rt(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> blocked_call_returned{false};
  std::atomic<bool> timer_fired{false};
  start(rt, [&]() -> asio::awaitable<void> {
    auto wait = [released] { released.wait(); };
    co_await offload(std::move(wait));
    blocked_call_returned = true;
  });
  start(rt, [&]() -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 5ms);
    co_await timer.async_wait(asio::use_awaitable);
    timer_fired = true;
  });
  const bool fired_while_blocked = eventually([&] { return timer_fired.load(); });
  const bool call_still_waiting = !blocked_call_returned.load();
  release.set_value();
  EXPECT_TRUE(fired_while_blocked);
  EXPECT_TRUE(call_still_waiting);
  EXPECT_TRUE(eventually([&] { return blocked_call_returned.load(); }));
}

// stop() waits for a call that is running on the pool; the call's way back
// into the stopped frame context is dropped, not run.
TEST(AsyncRuntime, StopWaitsForARunningBlockingCall) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> call_started{false};
  std::atomic<bool> call_ended{false};
  std::atomic<bool> resumed{false};
  {
    Runtime rt(1);
    start(rt, [&]() -> asio::awaitable<void> {
      auto wait = [&, released] {
        call_started = true;
        released.wait();
        call_ended = true;
      };
      co_await offload(std::move(wait));
      resumed = true;
    });
    ASSERT_TRUE(eventually([&] { return call_started.load(); }));
    std::thread releaser([&] {
      settle();
      release.set_value();
    });
    rt.stop();
    EXPECT_TRUE(call_ended.load());
    releaser.join();
  }
  EXPECT_FALSE(resumed.load());
}

// Off the runtime (a strategy made without one runs on Asio's system
// executor) offloading still works; and a task there gets a strand of its
// own, while on the frame thread it needs none.
TEST(AsyncRuntime, OffloadAndSerialExecutorsOffTheRuntime) {
  auto answer = asio::co_spawn(
      asio::system_executor(), []() -> asio::awaitable<int> { co_return co_await offload([] { return 7; }); },
      asio::use_future);
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(answer.get(), 7);

  Runtime rt(1);
  EXPECT_TRUE(serial_executor(rt.executor()) == rt.executor());
  asio::io_context pooled(4);
  const Executor plain = pooled.get_executor();
  EXPECT_FALSE(serial_executor(plain) == plain);
  EXPECT_NE(serial_executor(plain).target<asio::strand<Executor>>(), nullptr);
}

}  // namespace
}  // namespace sorn::async
