/*
 * Tests WsInstanceManager, the registry of WebSocket records keyed by request id, each carrying a
 * target, URL, filter, status, frame count, last activity and context id. Every step is a
 * coroutine awaited through run() on the fixture's runtime, so calls inside one lambda happen in
 * the order written. fill() builds four records over two targets in three states. ids() probes a
 * fixed list of ids, which lets tests compare what survives a sync or removal with exact vectors.
 * Log assertions compare exact messages written under the manager's logger name.
 */
#include "capture_support.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/analyzer/websocket/instance_manager.hpp"

#include <gmock/gmock.h>

namespace {

using namespace capture_test;
using sorn_lib::analyzer::websocket::WsInstance;
using sorn_lib::analyzer::websocket::WsInstanceManager;
using sorn_lib::analyzer::websocket::WsStatus;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Logger name used to pick the manager's own lines out of LogCapture.
constexpr const char* kRegistry = "sorn_lib::analyzer::websocket::instance_manager";
// ids() probes only these four ids, which are the ones fill() creates.
constexpr const char* kIds[] = {"r1", "r2", "r3", "r4"};

class Registry : public CaptureTest {
 protected:
  // r1 (t1, Connected), r2 (t1, Connecting), r3 (t2, Connected), r4 (t2, Closed)
  void fill() {
    // Registering leaves a record Connecting, so r2 stays Connecting because it is never marked.
    run([](WsInstanceManager& m) -> asio::awaitable<void> {
      co_await m.register_ws_instance("r1", "t1", "wss://a", "game");
      co_await m.register_ws_instance("r2", "t1", "wss://b", "game");
      co_await m.register_ws_instance("r3", "t2", "wss://c", "lobby");
      co_await m.register_ws_instance("r4", "t2", "wss://d", "game");
      co_await m.mark_ws_connected("r1");
      co_await m.mark_ws_connected("r3");
      co_await m.mark_ws_closed("r4");
    }(registry));
  }
  // Present ids come back in kIds order, so tests can compare against ordered vectors.
  std::vector<std::string> ids() {
    return run([](WsInstanceManager& m) -> asio::awaitable<std::vector<std::string>> {
      std::vector<std::string> out;
      for (const char* id : kIds)
        if (co_await m.get_ws_instance(id)) out.emplace_back(id);
      co_return out;
    }(registry));
  }

  // One manager per test, bound to the runtime's executor.
  WsInstanceManager registry{runtime.executor()};
};

// A second register of r1 replaces target, URL and filter, and resets status to Connecting,
// message_count to 0, and last_activity and context_id to empty.
TEST_F(Registry, RegisteringAnExistingIdStartsTheRecordAfresh) {
  auto instance = run([](WsInstanceManager& m) -> asio::awaitable<std::optional<WsInstance>> {
    co_await m.register_ws_instance("r1", "t1", "wss://a", "game");
    co_await m.mark_ws_connected("r1");
    co_await m.record_ws_activity("r1", 5.5);
    co_await m.set_ws_context_id("r1", 7);
    co_await m.register_ws_instance("r1", "t9", "wss://z", "other");
    co_return co_await m.get_ws_instance("r1");
  }(registry));
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->target_id, "t9");
  EXPECT_EQ(instance->url, "wss://z");
  EXPECT_EQ(instance->filter, "other");
  EXPECT_EQ(instance->status, WsStatus::Connecting);
  EXPECT_EQ(instance->message_count, 0u);
  EXPECT_FALSE(instance->last_activity);
  EXPECT_FALSE(instance->context_id);
}

// A Closed record still counts activity: two calls give a count of 2 and a last activity of 2.5.
// Calls on the unknown id "x" add no record and, even at debug level, no log line, so only two
// messages appear.
TEST_F(Registry, ClosedRecordsStillCountFramesAndUnknownIdsChangeNothing) {
  sorn_test::LogCapture logs("debug");
  auto instance = run([](WsInstanceManager& m) -> asio::awaitable<std::optional<WsInstance>> {
    co_await m.register_ws_instance("r1", "t1", "wss://a", "game");
    co_await m.mark_ws_closed("r1");
    co_await m.record_ws_activity("r1", 1.0);
    co_await m.record_ws_activity("r1", 2.5);
    co_await m.mark_ws_connected("x");
    co_await m.mark_ws_closed("x");
    co_await m.record_ws_activity("x", 1.0);
    co_await m.set_ws_context_id("x", 3);
    co_return co_await m.get_ws_instance("r1");
  }(registry));
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->status, WsStatus::Closed);
  EXPECT_EQ(instance->message_count, 2u);
  EXPECT_EQ(instance->last_activity, 2.5);
  EXPECT_THAT(logs.messages(kRegistry), ElementsAre("WebSocket registered (filter: game, target: t1): r1 -> wss://a",
                                                    "WebSocket closed: r1"));
}

// After fill, r1 and r3 are the Connected ones, giving 2. Clearing empties the registry and the
// count drops to 0.
TEST_F(Registry, ActiveAndCountSeeOnlyConnectedRecords) {
  fill();
  auto active = run(registry.get_active_ws_instances());
  std::vector<std::string> active_ids;
  for (const auto& instance : active) active_ids.push_back(instance.request_id);
  EXPECT_THAT(active_ids, UnorderedElementsAre("r1", "r3"));
  EXPECT_EQ(run(registry.count_connected_ws_instances()), 2u);
  run(registry.clear_ws_instances());
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(run(registry.count_connected_ws_instances()), 0u);
}

// With only t1 live, r3 (Connected on t2) is closed and removed, and r4 (already Closed) is swept.
// That is 1 stale and 2 removed, leaving r1 and r2. The repeat call removes nothing and logs
// nothing. The empty list then makes r1 stale, and only the Connecting r2 remains.
TEST_F(Registry, StaleSyncClosesConnectedRecordsOfVanishedTargetsAndSweepsClosedOnes) {
  fill();
  {
    sorn_test::LogCapture logs("info");
    run(registry.close_stale_ws_instances({"t1"}));
    EXPECT_THAT(logs.messages(kRegistry),
                ElementsAre("[WsInstanceManager] Closing stale instance: request_id=r3, target_id=t2, filter=lobby",
                            "[WsInstanceManager] Sync complete: 1 stale closed, 2 total removed, 2 remaining"));
  }
  EXPECT_EQ(ids(), (std::vector<std::string>{"r1", "r2"}));  // r2 stays: still Connecting

  sorn_test::LogCapture logs("info");
  run(registry.close_stale_ws_instances({"t1"}));  // nothing stale, nothing closed
  EXPECT_TRUE(logs.messages(kRegistry).empty());
  run(registry.close_stale_ws_instances({}));  // an empty list makes every connected record stale
  EXPECT_EQ(ids(), (std::vector<std::string>{"r2"}));
}

// With both targets live nothing is stale, yet the Closed r4 is swept and the summary still logs:
// 0 closed, 1 removed, 3 remaining.
TEST_F(Registry, StaleSyncWithEveryTargetLiveStillSweepsClosedRecords) {
  fill();
  sorn_test::LogCapture logs("info");
  run(registry.close_stale_ws_instances({"t1", "t2"}));
  EXPECT_THAT(logs.messages(kRegistry),
              ElementsAre("[WsInstanceManager] Sync complete: 0 stale closed, 1 total removed, 3 remaining"));
}

// Target t2 loses both r3 (Connected) and r4 (Closed). The unknown target removes nothing and adds
// no log line, so one message is expected.
TEST_F(Registry, RemoveByTargetDropsEveryStatusAndLogsOnlyWhenSomethingWent) {
  fill();
  sorn_test::LogCapture logs("info");
  run(registry.remove_by_target("t2"));
  run(registry.remove_by_target("t-none"));
  EXPECT_EQ(ids(), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_THAT(logs.messages(kRegistry),
              ElementsAre("[WsInstanceManager] Removed 2 instances for target t2, 2 remaining"));
}

}  // namespace
