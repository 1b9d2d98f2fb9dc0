// The event loop: one dispatch at a time, a stop that wins over queued
// events, the end when the queue closes, and a dropped stop sender.
#include "capture_support.hpp"
#include "fixtures/fake_devtools.hpp"
#include "sorn/src/cdp/event_loop.hpp"
#include "sorn/src/cdp/request_manager.hpp"

#include "common/async/channel.hpp"
#include "common/async/watch.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

namespace {

using namespace capture_test;
using sorn_lib::cdp::CdpEvent;
using sorn_lib::cdp::CdpMessage;
using sorn_test::FakeDevTools;
using ::testing::ElementsAre;

constexpr const char* kLoop = "sorn_lib::cdp::event_loop";

// A crash event: each dispatch emits "target:crashed" with its id, so the
// emitted payloads show what was dispatched and in which order.
CdpMessage crashed(const std::string& n) {
  return CdpEvent{"Target.targetCrashed", boost::json::parse(R"({"targetId":"t)" + n + R"("})"), std::nullopt};
}
std::string crashed_payload(const std::string& n) { return R"({"target_id":"t)" + n + R"("})"; }

class EventLoop : public CaptureTest {
 protected:
  // The loop runs on a strand of the test's own, so a test can act while
  // the loop cannot run (on_loop_strand).
  std::future<sorn_lib::cdp::EventLoopEnd> start_loop(sorn_lib::cdp::CdpEventReceiver events,
                                                      sorn::async::WatchReceiver<bool> stop_rx) {
    auto done = std::make_shared<std::promise<sorn_lib::cdp::EventLoopEnd>>();
    auto future = done->get_future();
    asio::co_spawn(strand, sorn_lib::cdp::run_event_loop(handles.app, std::move(events), std::move(stop_rx),
                                                         handles.cdp_manager, handles.ws_handler,
                                                         handles.strategy_manager, handles.target_manager),
                   [done](std::exception_ptr, sorn_lib::cdp::EventLoopEnd end) { done->set_value(end); });
    return future;
  }
  std::future<sorn_lib::cdp::EventLoopEnd> start_loop(sorn::async::WatchReceiver<bool> stop_rx) {
    return start_loop(sorn_lib::cdp::CdpEventReceiver(queue), std::move(stop_rx));
  }
  void on_loop_strand(std::function<void()> step) {
    std::promise<void> done;
    asio::post(strand, [&] {
      step();
      done.set_value();
    });
    done.get_future().wait();
  }
  std::vector<std::string> dispatched() { return sink->payloads("target:crashed"); }
  // A fresh record of what was emitted, for the next loop.
  void fresh_sink() {
    sink = std::make_shared<sorn::shell::RecordingEventSink>();
    handles.app = sink;
  }
  void wait_dispatched(std::size_t count) {
    for (int i = 0; i < 1000 && dispatched().size() < count; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(dispatched().size(), count);
  }
  // Why the loop ended.
  sorn_lib::cdp::EventLoopEnd finish(std::future<sorn_lib::cdp::EventLoopEnd>& loop) {
    if (loop.wait_for(10s) == std::future_status::ready) return loop.get();
    ADD_FAILURE() << "the event loop did not end";
    return sorn_lib::cdp::EventLoopEnd::stopped;
  }
  bool running(std::future<sorn_lib::cdp::EventLoopEnd>& loop) {
    return loop.wait_for(0s) == std::future_status::timeout;
  }

  std::shared_ptr<sorn::shell::RecordingEventSink> sink = events;
  asio::strand<asio::io_context::executor_type> strand = asio::make_strand(runtime.context());
  sorn_lib::cdp::EventHandles handles = make_handles();
  std::shared_ptr<sorn::async::Channel<CdpMessage>> queue =
      std::make_shared<sorn::async::Channel<CdpMessage>>(runtime.executor(), 16);
  sorn::async::WatchPair<bool> stop = sorn::async::make_watch(runtime.executor(), false);
};

TEST_F(EventLoop, AStopAlreadySetDispatchesNothing) {
  sorn_test::LogCapture logs("debug");
  queue->try_send(crashed("1"));
  stop.sender.send(true);
  auto loop = start_loop(stop.receiver);
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::stopped);
  EXPECT_TRUE(dispatched().empty());
  EXPECT_THAT(logs.messages(kLoop), ElementsAre("[EventLoop] Starting event loop", "[EventLoop] Shutdown signal received",
                                                "[EventLoop] Event loop ended"));
}

TEST_F(EventLoop, QueuedEventsAreDispatchedInOrderUntilTheQueueCloses) {
  sorn_test::LogCapture logs("debug");
  for (const char* n : {"1", "2", "3"}) queue->try_send(crashed(n));
  queue->close();
  auto loop = start_loop(stop.receiver);
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::queue_closed);
  EXPECT_THAT(dispatched(), ElementsAre(crashed_payload("1"), crashed_payload("2"), crashed_payload("3")));
  const auto lines = logs.messages(kLoop);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[EventLoop] Event channel closed");
  EXPECT_EQ(lines.back(), "[EventLoop] Event loop ended");
}

// Changes of the stop value made while the loop waits, with events queued
// before the loop runs again (all in one step of the loop's strand).
TEST_F(EventLoop, AStopWhileWaitingWinsOverEventsQueuedMeanwhile) {
  struct Case {
    std::vector<bool> values;
    bool ends;
  } cases[] = {
      {{true}, true},
      {{false}, false},
      {{true, false}, false},  // only ends the current wait
  };
  for (const auto& c : cases) {
    sorn_test::LogCapture logs("debug");
    fresh_sink();
    auto channel = std::make_shared<sorn::async::Channel<CdpMessage>>(runtime.executor(), 16);
    auto signal = sorn::async::make_watch(runtime.executor(), false);
    auto loop = start_loop(sorn_lib::cdp::CdpEventReceiver(channel), signal.receiver);
    channel->try_send(crashed("1"));
    wait_dispatched(1);
    std::this_thread::sleep_for(50ms);  // back in its wait
    on_loop_strand([&] {
      for (bool value : c.values) signal.sender.send(value);
      channel->try_send(crashed("2"));
      channel->try_send(crashed("3"));
    });
    if (c.ends) {
      EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::stopped);
      EXPECT_THAT(dispatched(), ElementsAre(crashed_payload("1")));
      EXPECT_EQ(logs.count("[EventLoop] Shutdown via watch channel"), 1u);
      EXPECT_EQ(logs.count("[EventLoop] Shutdown signal received"), 0u);
    } else {
      wait_dispatched(3);
      EXPECT_TRUE(running(loop));
      channel->close();
      EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::queue_closed);
      EXPECT_EQ(logs.count("[EventLoop] Event channel closed"), 1u);
    }
  }
}

// A sink that fails: a dispatch that emits throws.
class FailingSink final : public sorn::shell::EventSink {
 public:
  void emit(std::string_view, std::string) override { throw std::runtime_error("the handler failed"); }
};

// A dispatch that throws ends the loop loudly instead of silently: one error
// line, the end `failed`, and its queue closed, which ends the connection.
TEST_F(EventLoop, ADispatchThatThrowsEndsTheLoopAndClosesItsQueue) {
  sorn_test::LogCapture logs("error");
  handles.app = std::make_shared<FailingSink>();
  queue->try_send(crashed("1"));
  queue->try_send(crashed("2"));
  auto loop = start_loop(stop.receiver);
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::failed);
  EXPECT_THAT(logs.messages(kLoop), ElementsAre("[EventLoop] Event loop failed: the handler failed"));
  EXPECT_TRUE(queue->is_closed());
}

TEST_F(EventLoop, ADroppedStopSenderLeavesTheLoopServingItsQueue) {
  auto loop = start_loop(stop.receiver);
  { auto dropped = std::move(stop.sender); }
  queue->try_send(crashed("1"));
  wait_dispatched(1);
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(running(loop));
  queue->close();
  EXPECT_EQ(finish(loop), sorn_lib::cdp::EventLoopEnd::queue_closed);
}

// A stop sent while a dispatch waits for the browser: the dispatch gets its
// answer and finishes (an event arriving meanwhile does not end the
// connection), then the loop ends without dispatching what is queued.
TEST_F(EventLoop, AStopDuringADispatchTakesEffectAfterIt) {
  add_page(handles);
  FakeDevTools fake;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  fake.on("Network.getResponseBody", [released](const boost::json::object& request) {
    released.wait_for(10s);
    return std::vector<std::string>{
        FakeDevTools::event_frame("Target.targetCrashed", boost::json::parse(R"({"targetId":"t9"})")),
        FakeDevTools::result_frame(FakeDevTools::id_of(request),
                                   boost::json::parse(R"({"body":"{\"balance\":12}","base64Encoded":false})"))};
  });
  auto receiver = run([](sorn_lib::cdp::EventHandles h, std::uint16_t port)
                          -> asio::awaitable<std::optional<sorn_lib::cdp::CdpEventReceiver>> {
    sorn_lib::cdp::ConnectionOptions options;
    options.reply_timeout = 10s;
    sorn_lib::cdp::CdpManager manager(co_await asio::this_coro::executor, port, options);
    auto connected = co_await manager.connect();
    if (!connected) throw std::runtime_error(connected.error().display());
    *(co_await h.cdp_manager->write()) = manager;
    co_return co_await manager.take_event_receiver();
  }(handles, fake.port()));
  ASSERT_TRUE(receiver);

  sorn_test::LogCapture logs("debug");
  auto loop = start_loop(std::move(*receiver), stop.receiver);
  const std::string url = "https://h/api/wallet/balance";
  fake.send_text(FakeDevTools::event_frame("Network.requestWillBeSent",
                                           boost::json::parse(R"({"requestId":"q1","request":{"url":")" + url + R"("}})"),
                                           "s1"));
  fake.send_text(FakeDevTools::event_frame("Network.responseReceived", boost::json::parse(R"({"requestId":"q1"})"), "s1"));
  fake.send_text(FakeDevTools::event_frame("Network.loadingFinished", boost::json::parse(R"({"requestId":"q1"})"), "s1"));
  fake.send_text(FakeDevTools::event_frame("Target.targetCrashed", boost::json::parse(R"({"targetId":"t8"})")));
  auto asked = [&] {
    const auto methods = fake.methods();
    return std::find(methods.begin(), methods.end(), "Network.getResponseBody") != methods.end();
  };
  for (int i = 0; i < 1000 && !asked(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(asked());
  stop.sender.send(true);
  std::this_thread::sleep_for(50ms);  // time for anything reacting to the stop
  release.set_value();
  finish(loop);

  EXPECT_THAT(journal->lines(), ElementsAre("parse_http balance " + url + R"( json {"balance":12})"));
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(logs.count("[EventLoop] Shutdown signal received"), 1u);
  EXPECT_EQ(logs.count("[EventLoop] Shutdown via watch channel"), 0u);
  EXPECT_EQ(logs.messages(kLoop).back(), "[EventLoop] Event loop ended");
}

}  // namespace
