// The target, page and click commands through sorn-driver with the real
// Chromium (suite RealChrome, run alone) on a loopback page whose button
// counts its clicks.
#include "fixtures/driver_session.hpp"
#include "fixtures/loopback_site.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// The button's content box is 100x50 at (10, 20): its centre is (60, 45).
constexpr const char* kClickPage = R"(<!doctype html><html><head><title>click</title></head>
<body style="margin:0">
<button id="b" style="position:absolute;left:10px;top:20px;width:100px;height:50px;
  padding:0;border:0;margin:0;box-sizing:content-box">press</button>
<script>window.clicks = 0; document.getElementById('b').addEventListener('click', () => { window.clicks += 1; });</script>
</body></html>)";

// The `ok` member of a driver answer, or the whole line as text when it has none.
json::value ok_of(const std::string& answer) {
  // Parsing with an error code keeps a line that is not JSON from throwing. Falling back to the
  // raw text lets a failed comparison print what the driver actually said.
  json::error_code ec;
  auto line = json::parse(answer, ec);
  if (ec || !line.is_object() || !line.as_object().contains("ok")) return json::value(answer);
  return line.as_object().at("ok");
}

// Every value becomes a JSON string, so callers can send only string members. If a key repeats,
// `operator[]` lets the later value replace the earlier one.
std::string args(std::initializer_list<std::pair<const char*, std::string>> members) {
  json::object object;
  for (const auto& [key, value] : members) object[key] = value;
  return json::serialize(object);
}

// The evaluated value, or null when the call failed or gave none.
json::value evaluated(sorn_test::DriverSession& driver, const std::string& target, const std::string& expression) {
  const auto answer = ok_of(driver.call("evaluate", args({{"targetId", target}, {"expression", expression}})));
  // Each level is looked up with `if_contains`, so a missing `ok`, `result` or `value` ends in
  // null instead of throwing.
  const auto* result = answer.is_object() ? answer.as_object().if_contains("result") : nullptr;
  const auto* value = result && result->is_object() ? result->as_object().if_contains("value") : nullptr;
  return value ? *value : json::value(nullptr);
}

// Polls up to 200 times with a 100 ms sleep between tries, about 20 s in all. The extra call after
// the loop means a condition that turns true during the last sleep still counts.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

TEST(RealChrome, TargetPageAndClickCommandsDriveARealPage) {
  // Chromium is looked up at a fixed path, and the test fails instead of skipping when it is
  // absent.
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/chromium")) << "Chromium is not installed";
  sorn_test::LoopbackSite site;
  site.page("/", kClickPage);
  site.page("/second", "<!doctype html><title>second</title><p>second page</p>");
  sorn_test::DriverSession driver;

  const auto launched = driver.call("launch_chrome", args({{"url", site.url("/")}}));
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  const auto targets = ok_of(driver.call("get_targets", "{}"));
  ASSERT_TRUE(targets.is_array()) << targets;
  std::string page_id;
  // Only a `page` target whose URL equals the site root is taken. If several match, the last one
  // wins.
  for (const auto& target : targets.as_array())
    if (target.at("type") == "page" && target.at("url").as_string() == site.url("/")) page_id = target.at("targetId").as_string();
  ASSERT_FALSE(page_id.empty()) << targets;

  // The event loop attaches the page on its own.
  ASSERT_TRUE(eventually([&] { return ok_of(driver.call("get_attached_target_ids", "{}")) == json::array{json::value(page_id)}; }))
      << driver.errors();

  const auto sum = ok_of(driver.call("evaluate", args({{"targetId", page_id}, {"expression", "1+1"}})));
  ASSERT_TRUE(sum.is_object()) << sum;
  EXPECT_EQ(sum.at("result").at("type"), "number");
  EXPECT_EQ(sum.at("result").at("value"), 2);

  // Waiting until the page script has set `window.clicks` keeps the click from landing before the
  // listener exists.
  ASSERT_TRUE(eventually([&] { return evaluated(driver, page_id, "typeof window.clicks") == "number"; }));
  const auto clicked = driver.call("click_element", args({{"targetId", page_id}, {"selector", "#b"}}));
  // The centre comes from the page style: 10 + 100/2 = 60 and 20 + 50/2 = 45. The match stops
  // before the node id's value, since that id varies from run to run.
  EXPECT_NE(clicked.find(R"({"success":true,"error":null,"selector":"#b","x":60.0,"y":45.0,"nodeId":)"),
            std::string::npos)
      << clicked;
  EXPECT_EQ(evaluated(driver, page_id, "window.clicks"), 1);
  // A selector with no match is still an `ok` answer, carrying `success:false` and null
  // coordinates. It is not a rejection.
  EXPECT_EQ(ok_of(driver.call("click_element", args({{"targetId", page_id}, {"selector", "#nope"}}))),
            json::parse(R"({"success":false,"error":"selector '#nope' 에 해당하는 요소를 찾을 수 없습니다.",)"
                        R"("selector":"#nope","x":null,"y":null,"nodeId":null})"));
  // The failed click dispatched nothing, so the counter stays at 1.
  EXPECT_EQ(evaluated(driver, page_id, "window.clicks"), 1);

  // `navigate` answers null before the new page has loaded, so the path is polled rather than read
  // once.
  EXPECT_EQ(ok_of(driver.call("navigate", args({{"targetId", page_id}, {"url", site.url("/second")}}))), nullptr);
  EXPECT_TRUE(eventually([&] { return evaluated(driver, page_id, "location.pathname") == "/second"; }));

  EXPECT_EQ(ok_of(driver.call("detach_from_target", args({{"targetId", page_id}}))), nullptr);
  // After the detach, the target has no session, and `evaluate` is rejected with a text that names
  // the target.
  const auto refused = driver.call("evaluate", args({{"targetId", page_id}, {"expression", "1"}}));
  EXPECT_NE(refused.find(R"("error":"Send failed: No session for target: )" + page_id + R"(")"), std::string::npos)
      << refused;

  // Re-attaching yields a fresh non-empty session id. The page is still on `/second`, so attaching
  // does not reload it.
  const auto session = ok_of(driver.call("attach_to_target", args({{"targetId", page_id}})));
  ASSERT_TRUE(session.is_string()) << session;
  EXPECT_FALSE(session.as_string().empty());
  EXPECT_EQ(evaluated(driver, page_id, "location.pathname"), "/second");

  // `finish` is expected to return exit code 0.
  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

}  // namespace
