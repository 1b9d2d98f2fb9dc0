#include "targets_test_support.hpp"

#include "common/json/writer.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "fixtures/headless_chromium.hpp"
#include "fixtures/log_capture.hpp"
#include "fixtures/loopback_site.hpp"
#include "sorn/src/cdp/attach.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

namespace sorn_lib::cdp {
namespace {

using namespace targets_testing;
using ::testing::Contains;
using ::testing::ElementsAre;
namespace asio = boost::asio;
namespace json = boost::json;

// Holds a same-site frame. Opens one socket at once (before any attach) and
// keeps it only in a closure; opens a second one when the test asks, once the
// attach sequence (Network.enable last) has run: a socket opened on a timer
// can beat Network.enable on a loaded machine and is never reported.
constexpr const char* kPage = R"html(<!doctype html>
<html><head><title>sockets</title></head><body><iframe src="/frame.html"></iframe><script>
(function () {
  var early = new WebSocket('ws://' + location.host + '/early');
  window.openLate = function () { window.late = new WebSocket('ws://' + location.host + '/late'); };
})();
</script></body></html>)html";

constexpr const char* kOpenLate = "window.openLate()";

constexpr const char* kRegistryProbe = R"js(JSON.stringify({
  registry: Object.keys(window.__wsRegistry).map(function (k) { return [k, window.__wsRegistry[k].url]; }),
  pending: Object.keys(window.__wsPending).map(function (k) { return [k, window.__wsPending[k].url]; })
}))js";

struct Observed {
  std::vector<std::string> page_targets;
  std::vector<std::string> created_sockets;  // urls of Network.webSocketCreated
};

// What the dispatcher records of Runtime.executionContextCreated.
cdp_target::ExecutionContextInfo context_of(const json::object& context) {
  cdp_target::ExecutionContextInfo info;
  info.context_id = context.at("id").as_int64();
  info.origin = context.at("origin").as_string();
  const auto& aux = context.at("auxData").as_object();
  info.frame_id = aux.at("frameId").as_string();
  info.is_default = aux.at("isDefault").as_bool();
  return info;
}

asio::awaitable<CdpManager> borrow(SharedCdpManagerSlot slot) {
  auto guard = co_await slot->read();
  co_return **guard;
}

// Feeds Target.targetCreated to the attach sequence, one event at a time as
// the event loop does, until a socket of `wanted` is reported or time runs out.
// `cue` (if any) is evaluated in a page once its attach sequence has ended.
// The receiver outlives the pump: dropping it would end the connection.
asio::awaitable<Observed> pump(std::shared_ptr<CdpEventReceiver> receiver, std::shared_ptr<sorn::shell::EventSink> app,
                               SharedCdpManagerSlot slot, std::shared_ptr<cdp_target::TargetManager> targets,
                               std::string wanted, std::string cue = {}) {
  using namespace asio::experimental::awaitable_operators;
  Observed observed;
  asio::steady_timer deadline(co_await asio::this_coro::executor, kWait);
  for (;;) {
    auto next = co_await (receiver->receive() || deadline.async_wait(asio::use_awaitable));
    if (next.index() == 1) co_return observed;
    auto message = std::get<0>(std::move(next));
    if (!message) co_return observed;
    auto* event = std::get_if<CdpEvent>(&*message);
    if (event == nullptr) continue;
    if (event->method == "Target.targetCreated") {
      const auto& info = event->params->at("targetInfo");
      const bool page = info.at("type") == "page";
      std::string target_id(info.at("targetId").as_string());
      if (page) observed.page_targets.push_back(target_id);
      co_await handle_target_created(app, std::move(*event), slot, targets);
      if (page && !cue.empty()) {
        auto manager = co_await borrow(slot);
        auto cued = co_await manager.cdp_evaluate(target_id, cue);
        EXPECT_TRUE(cued.ok()) << cued.error().display();
      }
    } else if (event->method == "Runtime.executionContextCreated" && event->session_id) {
      if (auto target = co_await targets->get_target_id_by_session(*event->session_id)) {
        auto context = context_of(event->params->at("context").as_object());
        co_await targets->add_execution_context(*target, std::move(context));
      }
    } else if (event->method == "Network.webSocketCreated") {
      const std::string url(event->params->at("url").as_string());
      observed.created_sockets.push_back(url);
      if (url == wanted) co_return observed;
    }
  }
}

asio::awaitable<void> store(SharedCdpManagerSlot slot, CdpManager manager) {
  auto guard = co_await slot->write();
  *guard = std::move(manager);
}

TEST(RealChrome, AttachExposesEarlySocketsAndCapturesLaterOnes) {
  sorn_test::LogCapture logs{"sorn_lib::cdp::event_loop=info"};
  sorn_test::LoopbackSite site;
  site.page("/sockets.html", kPage);
  site.page("/frame.html", "<!doctype html><p>frame</p>");
  sorn_test::HeadlessChromium chrome({site.url("/sockets.html")});
  ASSERT_TRUE(chrome.started());
  const auto port = chrome.wait_for_port(kWait);
  ASSERT_NE(port, 0) << "Chromium did not report its DevTools port";
  ASSERT_TRUE(site.wait_for_socket("/early", kWait));

  sorn::async::Runtime runtime{2};
  auto slot = make_cdp_manager_slot(runtime.executor());
  auto targets = std::make_shared<cdp_target::TargetManager>(runtime.executor());
  auto events = std::make_shared<sorn::shell::RecordingEventSink>();
  CdpManager manager(runtime.executor(), port);
  ASSERT_TRUE(runtime.block_on(manager.connect()).ok());
  auto taken = runtime.block_on(manager.take_event_receiver());
  ASSERT_TRUE(taken);
  auto receiver = std::make_shared<CdpEventReceiver>(std::move(*taken));
  runtime.block_on(store(slot, manager));
  ASSERT_TRUE(runtime.block_on(manager.set_discover_targets(true)).ok());

  const std::string late_url = "ws://127.0.0.1:" + std::to_string(site.port()) + "/late";
  const auto observed = runtime.block_on(pump(receiver, events, slot, targets, late_url, kOpenLate));

  ASSERT_EQ(observed.page_targets.size(), 1u);
  const std::string target_id = observed.page_targets[0];
  EXPECT_THAT(observed.created_sockets, ElementsAre(late_url));
  EXPECT_THAT(events->payloads("target:attached"), Contains(::testing::HasSubstr(target_id)));

  const auto messages = logs.messages("sorn_lib::cdp::event_loop");
  EXPECT_THAT(messages, Contains("[EventLoop] Step 5-1: Found 1 WebSocket instances"));
  EXPECT_THAT(messages, Contains("[EventLoop] Step 5-1: Exposed 1 WebSocket(s) to __wsRegistry"));
  EXPECT_THAT(messages, Contains("[EventLoop] Step 5-2: SearchWebsocket found no new WebSockets"));

  auto probe = runtime.block_on(manager.cdp_evaluate(target_id, kRegistryProbe));
  ASSERT_TRUE(probe.ok()) << probe.error().display();
  const auto state = json::parse(probe->at("result").at("value").as_string());
  const std::string early_url = "ws://127.0.0.1:" + std::to_string(site.port()) + "/early";
  const auto& registry = state.at("registry").as_array();
  ASSERT_EQ(registry.size(), 1u);
  EXPECT_TRUE(registry[0].at(0).as_string().starts_with("__exposed_"));
  EXPECT_EQ(registry[0].at(1).as_string(), early_url);
  const auto& pending = state.at("pending").as_array();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_TRUE(pending[0].at(0).as_string().starts_with("__pending_"));
  EXPECT_EQ(pending[0].at(1).as_string(), late_url);

  // The frame that existed at attach time keeps its context reachable; only
  // the main frame's default context is left out.
  const auto others = runtime.block_on(targets->get_execution_contexts(target_id));
  ASSERT_EQ(others.size(), 1u);
  EXPECT_TRUE(others[0].is_default);
  EXPECT_NE(others[0].frame_id, target_id);
  EXPECT_EQ(runtime.block_on(targets->get_target(target_id))->contexts.size(), 2u);

  // A new document gets the interceptor before its own scripts: after a
  // reload the socket opened at once is pending and captured too.
  ASSERT_TRUE(runtime.block_on(manager.send_to_target(target_id, "Page.reload")).ok());
  const auto reloaded = runtime.block_on(pump(receiver, events, slot, targets, early_url));
  EXPECT_THAT(reloaded.created_sockets, ElementsAre(early_url));
  auto after = runtime.block_on(manager.cdp_evaluate(target_id, kRegistryProbe));
  ASSERT_TRUE(after.ok()) << after.error().display();
  const auto reloaded_state = json::parse(after->at("result").at("value").as_string());
  EXPECT_EQ(sorn::json::to_text(reloaded_state.at("pending")), R"([["__pending_1",")" + early_url + R"("]])");
  EXPECT_TRUE(reloaded_state.at("registry").as_array().empty());

  runtime.block_on(manager.disconnect());
}

}  // namespace
}  // namespace sorn_lib::cdp
