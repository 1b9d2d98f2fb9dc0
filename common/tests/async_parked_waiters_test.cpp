/*
 * Checks that coroutines parked forever are destroyed along with their io_context. One waits on a
 * channel receive and one on a watch change, and each owns the primitive it waits on. Shared marks
 * moved into the coroutine frames stay alive while the context exists and expire once it is gone.
 */
#include "common/async/channel.hpp"
#include "common/async/watch.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace sorn::async {
namespace {

namespace asio = boost::asio;

// Each coroutine owns the primitive it waits on, so nothing outside its own
// frame could ever wake it: only the context's shutdown frees it.
TEST(AsyncParkedWaiters, CoroutinesParkedOnWhatTheirFramesKeepAreFreedWithTheirContext) {
  std::weak_ptr<int> on_channel;
  std::weak_ptr<int> on_watch;
  {
    asio::io_context io;
    auto channel = std::make_shared<Channel<int>>(io.get_executor(), 1);
    auto watch = make_watch(io.get_executor(), 0);
    auto channel_mark = std::make_shared<int>(1);
    auto watch_mark = std::make_shared<int>(2);
    on_channel = channel_mark;
    on_watch = watch_mark;
    asio::co_spawn(
        io,
        [](std::shared_ptr<Channel<int>> owned, std::shared_ptr<int>) -> asio::awaitable<void> {
          co_await owned->receive();
        }(std::move(channel), std::move(channel_mark)),
        asio::detached);
    asio::co_spawn(
        io,
        [](WatchPair<int> owned, std::shared_ptr<int>) -> asio::awaitable<void> {
          co_await owned.receiver.changed();
        }(std::move(watch), std::move(watch_mark)),
        asio::detached);
    // The poll runs each coroutine until it parks. Neither can complete, because the channel stays
    // empty and the watch never changes.
    io.poll();
    EXPECT_FALSE(on_channel.expired());
    EXPECT_FALSE(on_watch.expired());
  }
  // The marks can only expire if destroying the context destroyed the suspended frames that held
  // them.
  EXPECT_TRUE(on_channel.expired());
  EXPECT_TRUE(on_watch.expired());
}

}  // namespace
}  // namespace sorn::async
