#include "common/async/watch.hpp"

#include "async_test_support.hpp"

#include <atomic>
#include <optional>

namespace sorn::async {
namespace {

using namespace testing;

TEST(AsyncWatch, ChangedReportsEachNewValueOnce) {
  Runtime rt(2);
  auto [tx, rx] = make_watch<int>(rt.executor(), 1);
  EXPECT_EQ(rx.get(), 1);

  tx.send(2);
  tx.send(3);
  // Two sends before a look count as one change to the newest value.
  EXPECT_TRUE(rt.block_on(rx.changed()));
  EXPECT_EQ(rx.get(), 3);
  EXPECT_TRUE(rt.block_on(timed_out(rx.changed(), 20ms)));

  // A waiting receiver wakes on the next send; a copy keeps its own place.
  auto copy = rx;
  std::atomic<int> woke{0};
  start(rt, [&rx, &woke]() -> asio::awaitable<void> {
    if (co_await rx.changed()) woke = rx.get();
  });
  settle();
  EXPECT_EQ(woke.load(), 0);
  tx.send(4);
  EXPECT_TRUE(eventually([&] { return woke.load() == 4; }));
  EXPECT_TRUE(rt.block_on(copy.changed()));

  // A new receiver counts the current value as seen.
  auto late = tx.receiver();
  EXPECT_TRUE(rt.block_on(timed_out(late.changed(), 10ms)));
}

TEST(AsyncWatch, SenderGoneEndsWaitsWithoutSpinning) {
  Runtime rt(2);
  auto pair = make_watch<std::string>(rt.executor(), "a");
  auto sender = std::make_optional(std::move(pair.sender));
  auto rx = pair.receiver;
  std::atomic<int> result{-1};
  start(rt, [&rx, &result]() -> asio::awaitable<void> { result = co_await rx.changed(); });
  settle();
  EXPECT_EQ(result.load(), -1);
  sender->send("b");
  ASSERT_TRUE(eventually([&] { return result.load() == 1; }));

  // An unseen value is still reported after the sender is gone; after it,
  // every call answers false at once, so a change loop ends.
  auto other = pair.receiver;
  sender.reset();
  EXPECT_TRUE(rt.block_on(other.changed()));
  EXPECT_EQ(other.get(), "b");
  int rounds = rt.block_on([&]() -> asio::awaitable<int> {
    int n = 0;
    while (co_await rx.changed() && n < 1000) ++n;
    co_return n;
  }());
  EXPECT_EQ(rounds, 0);
  EXPECT_FALSE(rt.block_on(other.changed()));
}

TEST(AsyncWatch, WaitingReceiverLearnsSenderIsGone) {
  Runtime rt(2);
  auto pair = make_watch<int>(rt.executor(), 0);
  auto sender = std::make_optional(std::move(pair.sender));
  std::atomic<int> result{-1};
  start(rt, [rx = pair.receiver, &result]() mutable -> asio::awaitable<void> {
    result = co_await rx.changed();
  });
  settle();
  sender.reset();
  EXPECT_TRUE(eventually([&] { return result.load() == 0; }));
}

}  // namespace
}  // namespace sorn::async
