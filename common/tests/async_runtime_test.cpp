#include "common/async/runtime.hpp"

#include "async_test_support.hpp"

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

TEST(AsyncRuntime, SpawnRunsTasksAndSurvivesTheirFailure) {
  Runtime rt(2);
  std::atomic<int> ran{0};
  rt.spawn([]() -> asio::awaitable<void> {
    throw std::runtime_error("task failed");
    co_return;
  }());
  for (int i = 0; i < 10; ++i) start(rt, [&ran]() -> asio::awaitable<void> { ++ran; co_return; });
  EXPECT_TRUE(eventually([&] { return ran.load() == 10; }));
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
