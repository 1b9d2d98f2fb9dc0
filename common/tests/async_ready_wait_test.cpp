// A wait that can go on at once completes inline: a coroutine that only
// meets satisfied waits runs to its end in a handful of scheduler turns,
// however many waits it makes.
#include "common/async/broadcast.hpp"
#include "common/async/channel.hpp"
#include "common/async/rw_lock.hpp"
#include "common/async/watch.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sorn::async {
namespace {

namespace asio = boost::asio;

// This is the number of waits per case. It also caps the turn loop at ten times this, 1000
// handlers, so a wait that never completes cannot hang the test.
constexpr int kWaits = 100;

// How many handlers the context ran until `body` ended (or gave up).
std::size_t turns_for(asio::io_context& io, std::function<asio::awaitable<void>()> body, bool& done) {
  asio::co_spawn(io, std::move(body), asio::detached);
  std::size_t turns = 0;
  // poll_one runs at most one ready handler. A result of zero means nothing is ready: the
  // coroutine has parked, and the loop stops with done still false.
  while (!done && turns < 10 * kWaits) {
    const auto ran = io.poll_one();
    if (ran == 0) break;
    turns += ran;
  }
  return turns;
}

TEST(AsyncReadyWait, SatisfiedWaitsCompleteWithoutASchedulerTurn) {
  asio::io_context io;
  // A capacity of kWaits lets all hundred sends of the first case fit without blocking, and the
  // next case then receives those same hundred values.
  auto channel = std::make_shared<Channel<int>>(io.get_executor(), kWaits);
  auto broadcast = std::make_shared<Broadcast<int>>(io.get_executor(), kWaits);
  auto receiver = broadcast->subscribe();
  auto [sender, watch] = make_watch<int>(io.get_executor(), 0);
  // Nothing else holds the lock, and each guard dies at the end of its round, so every read and
  // every write finds the lock free.
  RwLock<int> lock(io.get_executor());

  const struct {
    const char* wait;
    std::function<asio::awaitable<void>()> one;
  } cases[] = {
      {"Channel::send", [&]() -> asio::awaitable<void> { co_await channel->send(1); }},
      {"Channel::receive", [&]() -> asio::awaitable<void> { co_await channel->receive(); }},
      {"Channel::ready",
       [&]() -> asio::awaitable<void> {
         channel->try_send(1);
         co_await channel->ready();
         channel->try_receive();
       }},
      {"Broadcast::recv",
       [&]() -> asio::awaitable<void> {
         broadcast->send(1);
         co_await receiver.recv();
       }},
      {"Watch::changed",
       [&]() -> asio::awaitable<void> {
         // Sending first gives the receiver an unseen value, so changed is already satisfied when
         // it is awaited.
         sender.send(1);
         co_await watch.changed();
       }},
      {"RwLock::read", [&]() -> asio::awaitable<void> { auto guard = co_await lock.read(); }},
      {"RwLock::write", [&]() -> asio::awaitable<void> { auto guard = co_await lock.write(); }},
  };
  for (const auto& c : cases) {
    bool done = false;
    const auto turns = turns_for(
        io,
        [&]() -> asio::awaitable<void> {
          for (int i = 0; i < kWaits; ++i) co_await c.one();
          done = true;
        },
        done);
    EXPECT_TRUE(done) << c.wait;
    // Fewer than 10 turns for 100 waits shows that the waits completed inline instead of each one
    // posting a resumption.
    EXPECT_LT(turns, 10u) << c.wait << ": " << turns << " turns for " << kWaits << " waits";
  }
}

}  // namespace
}  // namespace sorn::async
