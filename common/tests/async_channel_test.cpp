/*
 * Tests Channel<int>, a bounded queue with awaitable send and receive plus non-blocking try_
 * forms. It covers capacity limits, waiting for room or for an item, and close. After close,
 * queued items still drain, then receive gives nullopt and send gives false. Cancelled waits must
 * neither lose nor add items, and many concurrent producers and consumers must lose nothing. Most
 * tests run on a multi-threaded Runtime and use settle and eventually to let coroutines reach
 * their waits; one steps a single-threaded io_context by hand.
 */
#include "common/async/channel.hpp"

#include "async_test_support.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <memory>

namespace sorn::async {
namespace {

using namespace testing;
using Ch = Channel<int>;

TEST(AsyncChannel, TrySendFillsThenRefuses) {
  Runtime rt(2);
  auto ch = std::make_shared<Ch>(rt.executor(), 2);
  EXPECT_EQ(ch->try_send(1), Ch::TrySend::sent);
  EXPECT_EQ(ch->try_send(2), Ch::TrySend::sent);
  // Capacity 2 is reached, so a third item is refused without waiting.
  EXPECT_EQ(ch->try_send(3), Ch::TrySend::full);
  EXPECT_EQ(ch->try_receive(), 1);
  // Receiving 1 freed a slot.
  EXPECT_EQ(ch->try_send(4), Ch::TrySend::sent);

  ch->close();
  EXPECT_TRUE(ch->is_closed());
  EXPECT_EQ(ch->try_send(5), Ch::TrySend::closed);
  // An awaited send after close gives false instead of waiting.
  EXPECT_FALSE(rt.block_on(ch->send(6)));
  // What was queued before close is still delivered, then nullopt.
  EXPECT_EQ(rt.block_on(ch->receive()), 2);
  EXPECT_EQ(rt.block_on(ch->receive()), 4);
  EXPECT_EQ(rt.block_on(ch->receive()), std::nullopt);
  EXPECT_EQ(ch->try_receive(), std::nullopt);
}

TEST(AsyncChannel, SendWaitsForRoom) {
  Runtime rt(2);
  auto ch = std::make_shared<Ch>(rt.executor(), 1);
  ASSERT_EQ(ch->try_send(1), Ch::TrySend::sent);
  std::atomic<int> sent{-1};
  start(rt, [ch, &sent]() -> asio::awaitable<void> { sent = co_await ch->send(2); });
  settle();
  // Still -1 after settle shows the sender is parked on the full channel.
  EXPECT_EQ(sent.load(), -1);

  EXPECT_EQ(rt.block_on(ch->receive()), 1);
  // The sender stores true as 1 once room appears.
  ASSERT_TRUE(eventually([&] { return sent.load() == 1; }));
  EXPECT_EQ(ch->try_receive(), 2);
}

TEST(AsyncChannel, ReceiveWaitsForItem) {
  Runtime rt(2);
  auto ch = std::make_shared<Ch>(rt.executor(), 4);
  std::atomic<int> got{0};
  start(rt, [ch, &got]() -> asio::awaitable<void> { got = (co_await ch->receive()).value_or(-1); });
  settle();
  // Still 0 shows the receiver is waiting, not finished with a default.
  EXPECT_EQ(got.load(), 0);
  EXPECT_EQ(ch->try_send(9), Ch::TrySend::sent);
  EXPECT_TRUE(eventually([&] { return got.load() == 9; }));
}

TEST(AsyncChannel, CloseWakesWaitingSendersAndReceivers) {
  Runtime rt(2);
  auto full = std::make_shared<Ch>(rt.executor(), 1);
  auto empty = std::make_shared<Ch>(rt.executor(), 1);
  ASSERT_EQ(full->try_send(1), Ch::TrySend::sent);
  std::atomic<int> send_result{-1};
  std::atomic<int> receive_result{-1};
  start(rt, [full, &send_result]() -> asio::awaitable<void> { send_result = co_await full->send(2); });
  start(rt, [empty, &receive_result]() -> asio::awaitable<void> {
    receive_result = (co_await empty->receive()).has_value();
  });
  settle();
  full->close();
  empty->close();
  // The parked send gives false and the parked receive nullopt, both stored as 0.
  EXPECT_TRUE(eventually([&] { return send_result.load() == 0 && receive_result.load() == 0; }));
  // close keeps the item already queued.
  EXPECT_EQ(full->try_receive(), 1);
}

// A receive given up through a timer must not swallow the next item, and a
// send given up must not put its item in later.
TEST(AsyncChannel, CancelledWaitsLeaveChannelUsable) {
  Runtime rt(2);
  auto ch = std::make_shared<Ch>(rt.executor(), 1);
  // The channel is empty, so receive times out.
  EXPECT_TRUE(rt.block_on(timed_out(ch->receive(), 10ms)));
  EXPECT_EQ(ch->try_send(1), Ch::TrySend::sent);
  // The channel is full, so send times out; its 2 must never appear later.
  EXPECT_TRUE(rt.block_on(timed_out(ch->send(2), 10ms)));
  EXPECT_EQ(rt.block_on(ch->receive()), 1);
  // Only 1 was queued; the abandoned 2 is gone.
  EXPECT_EQ(ch->try_receive(), std::nullopt);
  EXPECT_EQ(ch->try_send(3), Ch::TrySend::sent);
  EXPECT_EQ(ch->try_receive(), 3);
}

// A waiter woken for an item (or for room) whose wait is cancelled before it
// runs hands the wake-up on: the next waiter takes the item (or the room).
// Stepped on a single-threaded context so the cancel lands in that window.
TEST(AsyncChannel, WokenWaiterCancelledInTimePassesItsTurnOn) {
  // A single-threaded context stepped with poll(), so the order of each step is known.
  asio::io_context ctx;
  auto keep_running = asio::make_work_guard(ctx);
  auto ch = std::make_shared<Ch>(ctx.get_executor(), 1);

  asio::cancellation_signal cancel_a;
  std::exception_ptr a_error;
  bool a_done = false;
  std::optional<int> b_item;
  asio::co_spawn(ctx, ch->receive(),
                 asio::bind_cancellation_slot(cancel_a.slot(),
                                              [&](std::exception_ptr e, std::optional<int>) {
                                                a_done = true;
                                                a_error = e;
                                              }));
  asio::co_spawn(ctx, ch->receive(), [&](std::exception_ptr, std::optional<int> item) { b_item = item; });
  // Both receivers are now parked on the empty channel, a first.
  ctx.poll();
  // On the context's own thread the cancel is emitted at once, before the
  // woken receiver runs.
  asio::post(ctx, [&] {
    ASSERT_EQ(ch->try_send(1), Ch::TrySend::sent);  // wakes the first receiver
    cancel_a.emit(asio::cancellation_type::terminal);
  });
  // a ends with the cancellation error, and b gets the item a was woken for.
  ctx.poll();
  EXPECT_TRUE(a_done && a_error);
  EXPECT_EQ(b_item, 1);

  // Same for senders waiting for room.
  ASSERT_EQ(ch->try_send(10), Ch::TrySend::sent);
  asio::cancellation_signal cancel_c;
  std::exception_ptr c_error;
  std::optional<bool> d_sent;
  asio::co_spawn(ctx, ch->send(11),
                 asio::bind_cancellation_slot(cancel_c.slot(),
                                              [&](std::exception_ptr e, bool) { c_error = e; }));
  asio::co_spawn(ctx, ch->send(12), [&](std::exception_ptr, bool sent) { d_sent = sent; });
  // The channel holds 10, so both senders park, c first.
  ctx.poll();
  asio::post(ctx, [&] {
    ASSERT_EQ(ch->try_receive(), 10);  // makes room, wakes the first sender
    cancel_c.emit(asio::cancellation_type::terminal);
  });
  ctx.poll();
  // c ends with the cancellation error, and its 11 must not be queued.
  EXPECT_TRUE(c_error);
  EXPECT_EQ(d_sent, true);
  // d's item took the freed room, and nothing else is queued.
  EXPECT_EQ(ch->try_receive(), 12);
  EXPECT_EQ(ch->try_receive(), std::nullopt);
}

TEST(AsyncChannel, ManyProducersAndConsumersLoseNothing) {
  Runtime rt(4);
  auto ch = std::make_shared<Ch>(rt.executor(), 8);
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 500;
  std::atomic<int> producers_done{0};
  std::atomic<long> sum{0};
  std::atomic<int> count{0};
  std::atomic<int> consumers_done{0};
  for (int p = 0; p < kProducers; ++p) {
    start(rt, [ch, p, &producers_done]() -> asio::awaitable<void> {
      // Values run from 1 to 2000 across the producers without overlap, so the sum shows each one
      // arrived exactly once.
      for (int i = 1; i <= kPerProducer; ++i) co_await ch->send(p * kPerProducer + i);
      // The last producer to finish closes the channel, which ends each consumer's loop once the
      // queue is drained.
      if (++producers_done == kProducers) ch->close();
    });
  }
  for (int c = 0; c < 3; ++c) {
    start(rt, [ch, &sum, &count, &consumers_done]() -> asio::awaitable<void> {
      while (auto item = co_await ch->receive()) {
        sum += *item;
        ++count;
      }
      ++consumers_done;
    });
  }
  ASSERT_TRUE(eventually([&] { return consumers_done.load() == 3; }));
  const long n = kProducers * kPerProducer;
  EXPECT_EQ(count.load(), n);
  // n = 2000 gives 2000*2001/2 = 2001000.
  EXPECT_EQ(sum.load(), n * (n + 1) / 2);
}

}  // namespace
}  // namespace sorn::async
