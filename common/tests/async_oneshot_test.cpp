/*
 * Tests a one-shot channel pair. A send succeeds at most once, and only while the receiver lives.
 * A parked receive wakes with the sent value, or with nullopt once the sender is dropped. A
 * receive cut short by a timeout leaves the pair usable for a later receive.
 */
#include "common/async/oneshot.hpp"

#include "async_test_support.hpp"

#include <atomic>
#include <optional>

namespace sorn::async {
namespace {

using namespace testing;

TEST(AsyncOneShot, DeliversTheValueToAWaitingReceiver) {
  Runtime rt(2);
  auto [tx, rx] = make_oneshot<std::string>(rt.executor());
  std::optional<std::string> got;
  std::atomic<bool> done{false};
  start(rt, [&rx, &got, &done]() -> asio::awaitable<void> {
    got = co_await rx.receive();
    done = true;
  });
  // The receiver has to be parked before the send, so the test covers waking a waiter rather than
  // reading a stored value.
  settle();
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(tx.send("hello"));
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  EXPECT_EQ(got, "hello");
  // Once the value has been delivered, any further send fails.
  EXPECT_FALSE(tx.send("again"));
}

TEST(AsyncOneShot, DroppedSenderGivesNullopt) {
  Runtime rt(2);
  auto pair = make_oneshot<int>(rt.executor());
  auto sender = std::make_optional(std::move(pair.sender));
  std::atomic<int> result{0};
  start(rt, [&pair, &result]() -> asio::awaitable<void> {
    auto got = co_await pair.receiver.receive();
    result = got ? 1 : -1;
  });
  settle();
  sender.reset();
  EXPECT_TRUE(eventually([&] { return result.load() == -1; }));
}

TEST(AsyncOneShot, SendToDroppedReceiverFails) {
  Runtime rt(2);
  auto pair = make_oneshot<int>(rt.executor());
  { auto gone = std::move(pair.receiver); }
  EXPECT_FALSE(pair.sender.send(1));
}

TEST(AsyncOneShot, CancelledReceiveCanBeRetried) {
  Runtime rt(2);
  auto [tx, rx] = make_oneshot<int>(rt.executor());
  EXPECT_TRUE(rt.block_on(timed_out(rx.receive(), 10ms)));
  EXPECT_TRUE(tx.send(5));
  EXPECT_EQ(rt.block_on(rx.receive()), 5);
}

}  // namespace
}  // namespace sorn::async
