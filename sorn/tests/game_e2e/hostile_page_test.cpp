// A game page turns hostile while its frames flow: it logs a console line
// of 25 million characters (non-ASCII, so Chrome's JSON, which escapes each
// as \uXXXX, is larger than the DevTools message bound), then parks a socket
// entry whose pattern name alone is over the bound and opens a socket that
// the bridge binds to that entry. The bridge's DevTools link holds: the
// status stays connected, Chrome lives, and later frames are still captured.
#include "fixtures/driver_session.hpp"
#include "fixtures/fake_game_site.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// The lobby's table list makes the page subscribe; then a tick frame every
// 50 ms for five minutes (Chrome takes long over the console line on a
// loaded machine).
sorn_test::FakeGameSite::Options ticking_site() {
  sorn_test::FakeGameSite::Options site;
  site.frames = {R"({"type":"widget.availableTables","args":{"availableTables":[{"tableId":"tbl1"}]}})"};
  site.reply_trigger = "widget.subscribeTable";
  for (int i = 1; i <= 6000; ++i)
    site.after_reply.push_back({50ms, R"({"type":"tick","n":)" + std::to_string(i) + "}"});
  return site;
}

// Logged from a task of the page's own, so the evaluation that plants it
// answers at once.
constexpr const char* kConsoleLine = "setTimeout(() => console.log('\\uAC00'.repeat(25e6)), 0); 'planted'";
constexpr const char* kOversizedPattern =
    "window.__wsPending = {k: {ws: {}, url: 'wss://a.invalid/', patternName: 'x'.repeat(2 ** 27)}};"
    "new WebSocket('wss://a.invalid/');"
    "'opened'";

json::value ok_of(const std::string& answer) {
  json::error_code ec;
  auto line = json::parse(answer, ec);
  if (ec || !line.is_object() || !line.as_object().contains("ok")) return json::value(answer);
  return line.as_object().at("ok");
}

// Waits (bounded: four minutes) for what a person would see; checks often.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 4800; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

std::size_t ticks_captured(const sorn_test::DriverSession& driver) {
  std::size_t count = 0;
  for (const auto& result : driver.events("parse_result"))
    if (json::serialize(result.at("data")).find("tick") != std::string::npos) ++count;
  return count;
}

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, AHostilePageLeavesTheDevToolsLinkAndTheBrowserStanding) {
  sorn_test::FakeGameSite site(ticking_site());
  sorn_test::DriverSession driver("sorn_lib::cdp::connection=warn");
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"type_b"})"), R"({"id":1,"ok":"type_b"})");
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();
  ASSERT_TRUE(eventually([&] { return ticks_captured(driver) > 0; })) << "no frames flowed\n" << driver.errors();
  // The lobby's own two sockets (page and frame) are bound first: a socket
  // bound later could take the hostile entry as the most recent pending one.
  ASSERT_TRUE(eventually([&] { return driver.events("ws:registry_updated").size() >= 2; })) << driver.errors();

  std::string page_id;
  const auto targets = ok_of(driver.call("get_targets", "{}"));
  ASSERT_TRUE(targets.is_array()) << targets;
  for (const auto& target : targets.as_array())
    if (target.at("type") == "page" && target.at("url").as_string() == site.lobby_url())
      page_id = target.at("targetId").as_string();
  ASSERT_FALSE(page_id.empty()) << targets;

  auto evaluate = [&](const char* expression) {
    json::object call;
    call["targetId"] = page_id;
    call["expression"] = expression;
    const auto evaluated = ok_of(driver.call("evaluate", json::serialize(call)));
    return evaluated.is_object() ? evaluated.at("result").at("value") : evaluated;
  };

  // The console line reaches the reader, which skips it...
  ASSERT_EQ(evaluate(kConsoleLine), "planted") << driver.errors();
  ASSERT_TRUE(eventually([&] { return driver.errors().find("[Connection] Skipped a message of ") != std::string::npos; }))
      << driver.errors();

  // ...and the bridge binds the hostile entry: the reply came back, its
  // pattern name cut in the page.
  ASSERT_EQ(evaluate(kOversizedPattern), "opened") << driver.errors();
  const auto bound = [&] {
    for (const auto& update : driver.events("ws:registry_updated"))
      if (update.at("url") == "wss://a.invalid/") return update.at("pattern_name").as_string().size();
    return std::size_t{0};
  };
  ASSERT_TRUE(eventually([&] { return bound() > 0; })) << driver.errors();
  EXPECT_EQ(bound(), 8192u);

  const std::size_t before = ticks_captured(driver);
  EXPECT_TRUE(eventually([&] { return ticks_captured(driver) > before; })) << "no frames afterwards\n" << driver.errors();
  EXPECT_NE(driver.call("get_connection_status", "{}").find(R"("connected":true)"), std::string::npos);
  const auto still = ok_of(driver.call("get_targets", "{}"));
  ASSERT_TRUE(still.is_array()) << still;
  EXPECT_FALSE(still.as_array().empty());

  EXPECT_NE(driver.call("close_chrome", "{}").find(R"("ok":null)"), std::string::npos);
  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

}  // namespace
