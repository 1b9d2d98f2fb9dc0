#include "common/async/runtime.hpp"

#include "async_test_support.hpp"
#include "common/log/log.hpp"

#include <algorithm>
#include <atomic>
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
    // A plain handler that throws does not take a pool thread down either.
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
    // Blocking a pool thread on the pool would deadlock: refused.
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
    // A pool thread may stop its own runtime.
    Runtime rt(2);
    start(rt, [&rt, &stopped_from_inside]() -> asio::awaitable<void> {
      rt.stop();
      stopped_from_inside = true;
      co_return;
    });
    EXPECT_TRUE(eventually([&] { return stopped_from_inside.load(); }));
  }
}

}  // namespace
}  // namespace sorn::async
