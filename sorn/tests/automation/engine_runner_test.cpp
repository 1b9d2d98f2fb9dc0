// The scheduler with the real workflow engine behind it, on the fake click
// page: what cancel_prev's abort does to a run that is under way.
#include "sorn/src/automation/engine_runner.hpp"

#include "fixtures/fake_devtools.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"
#include "targets/click_page.hpp"

#include "common/async/runtime.hpp"
#include "common/shell/recording_event_sink.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace sorn_lib::automation {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using Fake = sorn_test::FakeDevTools;

// Requests the fake page leaves unanswered until the test answers them.
class HeldRequests {
 public:
  void hold(const json::object& request) {
    std::lock_guard lock(mutex_);
    ids_.push_back(Fake::id_of(request));
    changed_.notify_all();
  }
  // The id of the `n`th held request (from 1), once it came.
  std::optional<std::uint64_t> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 10s, [&] { return ids_.size() >= n; })) return std::nullopt;
    return ids_[n - 1];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint64_t> ids_;
};

json::value found_go() {
  json::object result;
  result["nodeId"] = 7;
  return result;
}

TEST(EngineRunner, CancelPrevStopsTheRealRunBeforeItsNextStep) {
  sorn::async::Runtime runtime(2);
  Fake devtools;
  targets_testing::serve_click_page(devtools);
  // Every run's first step waits in DOM.querySelector for "#hold".
  auto held = std::make_shared<HeldRequests>();
  devtools.on("DOM.querySelector", [held](const json::object& request) {
    if (request.at("params").at("selector") == "#hold") {
      held->hold(request);
      return std::vector<std::string>{};
    }
    return std::vector<std::string>{Fake::result_frame(Fake::id_of(request), found_go())};
  });
  cdp::CdpManager manager = targets_testing::attached_manager(runtime, devtools, 10s);
  auto slot = cdp::make_cdp_manager_slot(runtime.executor());
  runtime.block_on(slot->write())->emplace(manager);
  auto targets = std::make_shared<cdp_target::TargetManager>(runtime.executor());
  cdp::TargetInfo lobby;
  lobby.target_id = "page-1";
  lobby.type = "page";
  lobby.url = "http://127.0.0.1/game/lobby";
  runtime.block_on(targets->upsert_target(lobby));
  runtime.block_on(targets->set_target_session("page-1", "S-page-1"));
  auto events = std::make_shared<sorn::shell::RecordingEventSink>();

  sorn_test::LogCapture logs("info");
  AutomationScheduler scheduler(runtime.executor(), system_scheduler_clock());
  ASSERT_TRUE(runtime
                  .block_on(scheduler.update_automation_config(
                      true, "* * * * * *",
                      R"({"flows":[{"target":"lobby","selector":"#hold"},{"target":"lobby","selector":"#go"}]})",
                      "cancel_prev"))
                  .ok());
  runtime.block_on(scheduler.start_scheduler(engine_runner({slot, targets}, events)));

  // Run 1 holds in its first step when the next second comes.
  const auto first_hold = held->wait_for(1);
  ASSERT_TRUE(first_hold);
  ASSERT_TRUE(logs.wait_for("[Automation] Canceling previous execution"));
  runtime.block_on(scheduler.stop_scheduler());  // the waiting run still starts
  devtools.send_text(Fake::result_frame(*first_hold, found_go()));
  ASSERT_TRUE(logs.wait_for("[Automation] Workflow completed: success=false, completed=1/2"));
  EXPECT_EQ(logs.count("[Workflow] Aborted by user at step 1"), 1u);
  ASSERT_TRUE(logs.wait_for("[Automation] Previous execution canceled, starting new"));

  // Run 2 began after the abort: it runs to its end.
  const auto second_hold = held->wait_for(2);
  ASSERT_TRUE(second_hold);
  devtools.send_text(Fake::result_frame(*second_hold, found_go()));
  EXPECT_TRUE(logs.wait_for("[Automation] Workflow completed: success=true, completed=2/2"));
  EXPECT_TRUE(logs.wait_for("[Automation] Scheduler loop ended"));

  runtime.block_on(manager.disconnect());
  runtime.stop();
}

}  // namespace
}  // namespace sorn_lib::automation
