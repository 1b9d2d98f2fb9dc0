/*
 * Tests Broadcast<int>, where each subscriber gets every item sent after it subscribed, up to a
 * retained capacity. send returns how many receivers it reached. A receiver that falls behind
 * first learns how many items it missed. Items queued before close still drain before closed is
 * reported. Waiting receivers wake on send and close, and a timed-out recv leaves the receiver
 * usable.
 */
#include "common/async/broadcast.hpp"

#include "async_test_support.hpp"

#include <atomic>
#include <memory>

namespace sorn::async {
namespace {

using namespace testing;
using Result = RecvResult<int>;

TEST(AsyncBroadcast, LaggedReceiverLearnsSkippedCountThenReadsOldestKept) {
  Runtime rt(2);
  auto bc = std::make_shared<Broadcast<int>>(rt.executor(), 256);
  auto slow = bc->subscribe();
  auto fast = bc->subscribe();

  for (int i = 0; i < 300; ++i) {
    // Two subscribers exist, so each send reaches 2.
    EXPECT_EQ(bc->send(i), 2u);
    // The fast receiver keeps up and never lags.
    auto r = rt.block_on(fast.recv());
    ASSERT_EQ(r.kind, Result::item);
    ASSERT_EQ(r.value, i);
  }

  auto lag = rt.block_on(slow.recv());
  EXPECT_EQ(lag.kind, Result::lagged);
  // 300 sent with 256 kept, so the slow receiver missed 300 - 256 = 44 and next reads item 44.
  EXPECT_EQ(lag.skipped, 44u);
  for (int i = 44; i < 300; ++i) {
    auto r = rt.block_on(slow.recv());
    ASSERT_EQ(r.kind, Result::item);
    ASSERT_EQ(r.value, i);
  }
  // Nothing is left, so recv waits until the 10 ms timeout.
  EXPECT_TRUE(rt.block_on(timed_out(slow.recv(), 10ms)));
}

TEST(AsyncBroadcast, ReceiversSeeOnlyLaterItemsAndDrainBeforeClosed) {
  Runtime rt(2);
  auto bc = std::make_shared<Broadcast<int>>(rt.executor(), 4);
  // No subscriber yet, so 1 reaches nobody and rx, subscribed later, never sees it.
  EXPECT_EQ(bc->send(1), 0u);
  auto rx = bc->subscribe();
  EXPECT_EQ(bc->send(2), 1u);
  {
    auto other = bc->subscribe();
    EXPECT_EQ(bc->send(3), 2u);
  }
  // other left scope and no longer counts, so only rx receives 4.
  EXPECT_EQ(bc->send(4), 1u);
  bc->close();

  for (int expected : {2, 3, 4}) {
    auto r = rt.block_on(rx.recv());
    ASSERT_EQ(r.kind, Result::item);
    EXPECT_EQ(r.value, expected);
  }
  EXPECT_EQ(rt.block_on(rx.recv()).kind, Result::closed);
  // Closed is reported again on every later recv.
  EXPECT_EQ(rt.block_on(rx.recv()).kind, Result::closed);
}

TEST(AsyncBroadcast, WaitingReceiversWakeOnSendAndClose) {
  Runtime rt(4);
  auto bc = std::make_shared<Broadcast<int>>(rt.executor(), 8);
  auto a = bc->subscribe();
  auto b = bc->subscribe();
  std::atomic<int> sum{0};
  std::atomic<int> closed{0};
  auto listen = [&sum, &closed](Broadcast<int>::Receiver& rx) {
    return [&rx, &sum, &closed]() -> asio::awaitable<void> {
      for (;;) {
        auto r = co_await rx.recv();
        if (r.kind == Result::closed) break;
        sum += r.value;
      }
      ++closed;
    };
  };
  start(rt, listen(a));
  start(rt, listen(b));
  // settle lets both listeners reach their recv before anything is sent.
  settle();
  bc->send(5);
  // Two receivers each add 5.
  EXPECT_TRUE(eventually([&] { return sum.load() == 10; }));
  bc->close();
  EXPECT_TRUE(eventually([&] { return closed.load() == 2; }));
}

TEST(AsyncBroadcast, CancelledRecvLeavesReceiverUsable) {
  Runtime rt(2);
  auto bc = std::make_shared<Broadcast<int>>(rt.executor(), 4);
  auto rx = bc->subscribe();
  // The first recv is abandoned by timeout; the item sent after it must still reach rx.
  EXPECT_TRUE(rt.block_on(timed_out(rx.recv(), 10ms)));
  bc->send(7);
  auto r = rt.block_on(rx.recv());
  EXPECT_EQ(r.kind, Result::item);
  EXPECT_EQ(r.value, 7);
}

}  // namespace
}  // namespace sorn::async
