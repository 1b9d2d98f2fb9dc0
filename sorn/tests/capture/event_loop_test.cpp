// The event loop: one dispatch at a time, a stop that wins over queued
// events, the end when the queue closes, and a dropped stop sender.
#include "capture_support.hpp"
#include "sorn/src/cdp/event_loop.hpp"

#include "common/async/channel.hpp"
#include "common/async/watch.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

namespace {

using namespace capture_test;
using sorn_lib::cdp::CdpEvent;
using sorn_lib::cdp::CdpMessage;
using ::testing::ElementsAre;

constexpr const char* kLoop = "sorn_lib::cdp::event_loop";

// An attach event whose effect (a session mapped to a target) shows it was dispatched.
CdpMessage attached(const std::string& n) {
  return CdpEvent{"Target.attachedToTarget",
                  boost::json::parse(R"({"sessionId":"s)" + n + R"(","targetInfo":{"targetId":"t)" + n + R"("}})"),
                  std::nullopt};
}

class EventLoop : public CaptureTest {
 protected:
  std::future<sorn_lib::cdp::EventLoopEnd> start_loop(sorn::async::WatchReceiver<bool> stop) {
    return start(sorn_lib::cdp::run_event_loop(handles.app, sorn_lib::cdp::CdpEventReceiver(queue), std::move(stop),
                                               handles.cdp_manager, handles.ws_handler, handles.strategy_manager,
                                               handles.target_manager));
  }
  bool dispatched(const std::string& n) {
    return run(handles.target_manager->get_target_id_by_session("s" + n)).has_value();
  }
  // Why the loop ended.
  sorn_lib::cdp::EventLoopEnd finish(std::future<sorn_lib::cdp::EventLoopEnd>& loop) {
    if (loop.wait_for(10s) == std::future_status::ready) return loop.get();
    ADD_FAILURE() << "the event loop did not end";
    return sorn_lib::cdp::EventLoopEnd::stopped;
  }

  sorn_lib::cdp::EventHandles handles = make_handles();
  std::shared_ptr<sorn::async::Channel<CdpMessage>> queue =
      std::make_shared<sorn::async::Channel<CdpMessage>>(runtime.executor(), 16);
  sorn::async::WatchPair<bool> stop = sorn::async::make_watch(runtime.executor(), false);
};

TEST_F(EventLoop, AStopAlreadySetDispatchesNothing) {
  sorn_test::LogCapture logs("debug");
  queue->try_send(attached("1"));
  stop.sender.send(true);
  auto loop = start_loop(stop.receiver);
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::stopped);
  EXPECT_FALSE(dispatched("1"));
  EXPECT_THAT(logs.messages(kLoop), ElementsAre("[EventLoop] Starting event loop", "[EventLoop] Shutdown signal received",
                                                "[EventLoop] Event loop ended"));
}

TEST_F(EventLoop, QueuedEventsAreDispatchedInOrderUntilTheQueueCloses) {
  sorn_test::LogCapture logs("debug");
  auto loop = start_loop(stop.receiver);
  for (const char* n : {"1", "2", "3"}) queue->try_send(attached(n));
  queue->close();
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::queue_closed);
  EXPECT_TRUE(dispatched("1") && dispatched("2") && dispatched("3"));
  const auto lines = logs.messages(kLoop);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[EventLoop] Event channel closed");
  EXPECT_EQ(lines.back(), "[EventLoop] Event loop ended");
}

TEST_F(EventLoop, AStopWhileWaitingEndsTheLoop) {
  sorn_test::LogCapture logs("debug");
  auto loop = start_loop(stop.receiver);
  queue->try_send(attached("1"));
  for (int i = 0; i < 1000 && !dispatched("1"); ++i) std::this_thread::sleep_for(5ms);
  stop.sender.send(false);  // only ends the current wait
  queue->try_send(attached("2"));
  for (int i = 0; i < 1000 && !dispatched("2"); ++i) std::this_thread::sleep_for(5ms);
  stop.sender.send(true);
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::stopped);
  EXPECT_TRUE(dispatched("2"));
  EXPECT_EQ(logs.count("[EventLoop] Shutdown via watch channel") + logs.count("[EventLoop] Shutdown signal received"), 1u);
}

TEST_F(EventLoop, ADroppedStopSenderLeavesTheLoopServingItsQueue) {
  auto loop = start_loop(stop.receiver);
  { auto dropped = std::move(stop.sender); }
  queue->try_send(attached("1"));
  for (int i = 0; i < 1000 && !dispatched("1"); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(dispatched("1"));
  EXPECT_EQ(loop.wait_for(0s), std::future_status::timeout);
  queue->close();
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::queue_closed);
}

}  // namespace
