#include "common/async/rw_lock.hpp"

#include "async_test_support.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>

namespace sorn::async {
namespace {

using namespace testing;

TEST(AsyncRwLock, ReadersShareAndWriterExcludes) {
  Runtime rt(2);
  RwLock<int> lock(rt.executor(), 7);

  auto first = lock.try_read();
  auto second = lock.try_read();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(**first, 7);
  EXPECT_FALSE(lock.try_write());

  // An async reader joins the readers already holding the lock.
  auto third = rt.block_on(lock.read());
  EXPECT_EQ(*third, 7);

  first.reset();
  second.reset();
  EXPECT_FALSE(lock.try_write());
  third = {};
  auto writer = lock.try_write();
  ASSERT_TRUE(writer);
  **writer = 8;
  EXPECT_FALSE(lock.try_read());
  writer.reset();
  EXPECT_EQ(**lock.try_read(), 8);
}

// A writer waiting behind a reader holds back a reader that comes later; the
// later reader runs only after the writer is done.
TEST(AsyncRwLock, WaitingWriterHoldsBackLaterReader) {
  Runtime rt(4);
  RwLock<std::string> lock(rt.executor(), "start");
  EventLog log;

  auto held = lock.try_read();
  ASSERT_TRUE(held);

  start(rt, [&]() -> asio::awaitable<void> {
    auto guard = co_await lock.write();
    log.add("writer got " + *guard);
    *guard = "written";
  });
  // The writer is parked once a fresh reader is refused.
  ASSERT_TRUE(eventually([&] { return !lock.try_read(); }));

  start(rt, [&]() -> asio::awaitable<void> {
    auto guard = co_await lock.read();
    log.add("reader got " + *guard);
  });
  settle();
  EXPECT_EQ(log.size(), 0u);

  held.reset();
  ASSERT_TRUE(eventually([&] { return log.size() == 2; }));
  EXPECT_EQ(log.events(), (std::vector<std::string>{"writer got start", "reader got written"}));
}

// Readers queued behind one writer are let in together when it leaves.
TEST(AsyncRwLock, QueuedReadersAreGrantedTogether) {
  Runtime rt(4);
  RwLock<int> lock(rt.executor(), 0);
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  auto writer = lock.try_write();
  ASSERT_TRUE(writer);

  auto release = std::make_shared<std::atomic<bool>>(false);
  for (int i = 0; i < 3; ++i) {
    start(rt, [&, release]() -> asio::awaitable<void> {
      auto guard = co_await lock.read();
      int now = ++inside;
      int seen = most_inside.load();
      while (now > seen && !most_inside.compare_exchange_weak(seen, now)) {
      }
      // Hold the read lock until all three are inside together.
      asio::steady_timer timer(co_await asio::this_coro::executor);
      while (!release->load()) {
        timer.expires_after(1ms);
        co_await timer.async_wait(asio::use_awaitable);
      }
      --inside;
    });
  }
  settle();
  EXPECT_EQ(inside.load(), 0);
  writer.reset();
  EXPECT_TRUE(eventually([&] { return most_inside.load() == 3; }));
  release->store(true);
  EXPECT_TRUE(eventually([&] { return lock.try_write().has_value(); }));
}

TEST(AsyncRwLock, WritersExcludeEachOther) {
  Runtime rt(4);
  RwLock<std::pair<int, int>> lock(rt.executor());
  constexpr int kTasks = 8;
  constexpr int kRounds = 200;
  std::atomic<int> finished{0};
  std::atomic<int> torn{0};
  for (int t = 0; t < kTasks; ++t) {
    start(rt, [&]() -> asio::awaitable<void> {
      for (int i = 0; i < kRounds; ++i) {
        if (i % 3 == 0) {
          auto guard = co_await lock.read();
          if (guard->first != guard->second) ++torn;
        } else {
          auto guard = co_await lock.write();
          ++guard->first;
          co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
          ++guard->second;
        }
      }
      ++finished;
    });
  }
  ASSERT_TRUE(eventually([&] { return finished.load() == kTasks; }));
  EXPECT_EQ(torn.load(), 0);
  auto guard = lock.try_read();
  ASSERT_TRUE(guard);
  const int writes = kTasks * (kRounds - (kRounds + 2) / 3);
  EXPECT_EQ((*guard)->first, writes);
  EXPECT_EQ((*guard)->second, writes);
}

TEST(AsyncRwLock, WriteForGivesUpAndLetsLaterReadersIn) {
  Runtime rt(2);
  RwLock<int> lock(rt.executor(), 1);

  auto held = lock.try_read();
  auto timed = rt.block_on(lock.write_for(20ms));
  EXPECT_FALSE(timed.has_value());
  // The abandoned writer left the queue: readers are not held back by it.
  EXPECT_TRUE(lock.try_read().has_value());
  held.reset();

  auto got = rt.block_on(lock.write_for(1000ms));
  ASSERT_TRUE(got.has_value());
  **got = 2;
  got.reset();
  EXPECT_EQ(**lock.try_read(), 2);
}

// A cancelled waiter is removed: the waiters behind it still get their turn.
TEST(AsyncRwLock, CancelledWaitLeavesLockUsable) {
  Runtime rt(4);
  RwLock<int> lock(rt.executor(), 0);
  EventLog log;

  auto reader = lock.try_read();
  ASSERT_TRUE(reader);
  // Writer A gives up, writer B waits behind where A was.
  start(rt, [&]() -> asio::awaitable<void> {
    bool gave_up = co_await timed_out(lock.write(), 30ms);
    log.add(gave_up ? "a gave up" : "a got it");
  });
  ASSERT_TRUE(eventually([&] { return !lock.try_read(); }));
  start(rt, [&]() -> asio::awaitable<void> {
    auto guard = co_await lock.write();
    log.add("b got it");
  });
  ASSERT_TRUE(eventually([&] { return log.size() == 1; }));
  EXPECT_EQ(log.events()[0], "a gave up");

  reader.reset();
  ASSERT_TRUE(eventually([&] { return log.size() == 2; }));
  EXPECT_EQ(log.events()[1], "b got it");
  EXPECT_TRUE(eventually([&] { return lock.try_write().has_value(); }));

  // A cancelled read while a writer holds the lock.
  auto writer = lock.try_write();
  ASSERT_TRUE(writer);
  EXPECT_TRUE(rt.block_on(timed_out(lock.read(), 10ms)));
  writer.reset();
  EXPECT_TRUE(lock.try_write().has_value());
}

// Stepped on a single-threaded context so a cancel lands exactly where asked.
TEST(AsyncRwLock, CancelledWaiterNeverStrandsTheQueue) {
  asio::io_context ctx;
  auto keep_running = asio::make_work_guard(ctx);
  RwLock<int> lock(ctx.get_executor(), 0);
  using Write = RwLock<int>::WriteGuard;
  using Read = RwLock<int>::ReadGuard;

  // A writer at the head of the queue gives up: the reader queued behind it
  // joins the reader already inside.
  auto inside = lock.try_read();
  asio::cancellation_signal cancel_writer;
  std::exception_ptr writer_error;
  bool reader_in = false;
  asio::co_spawn(ctx, lock.write(),
                 asio::bind_cancellation_slot(cancel_writer.slot(),
                                              [&](std::exception_ptr e, Write) { writer_error = e; }));
  asio::co_spawn(ctx, lock.read(), [&](std::exception_ptr, Read) { reader_in = true; });
  ctx.poll();
  EXPECT_FALSE(reader_in);
  asio::post(ctx, [&] { cancel_writer.emit(asio::cancellation_type::terminal); });
  ctx.poll();
  EXPECT_TRUE(writer_error);
  EXPECT_TRUE(reader_in);
  inside.reset();

  // A writer granted the lock but cancelled before it ran still completes with
  // its guard; dropping it lets the next waiter in.
  auto holder = lock.try_write();
  asio::cancellation_signal cancel_granted;
  bool granted = false;
  bool next_in = false;
  asio::co_spawn(ctx, lock.write(),
                 asio::bind_cancellation_slot(cancel_granted.slot(), [&](std::exception_ptr e, Write g) {
                   granted = !e && *g == 0;
                 }));
  asio::co_spawn(ctx, lock.read(), [&](std::exception_ptr, Read) { next_in = true; });
  ctx.poll();
  // On the context's own thread the cancel is emitted at once, before the
  // granted writer runs.
  asio::post(ctx, [&] {
    holder.reset();  // grants the waiting writer
    cancel_granted.emit(asio::cancellation_type::terminal);
  });
  ctx.poll();
  EXPECT_TRUE(granted);
  EXPECT_TRUE(next_in);
  EXPECT_TRUE(lock.try_write().has_value());
}

}  // namespace
}  // namespace sorn::async
