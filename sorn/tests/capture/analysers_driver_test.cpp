// The analysing strategies end to end: sorn-driver with the real Chromium on
// the fake game site; parse results arrive as events and in the result store.
#include "capture_support.hpp"
#include "fixtures/driver_session.hpp"
#include "fixtures/fake_game_site.hpp"

#include "common/json/writer.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

using capture_test::RealChrome;
using namespace std::chrono_literals;
using Results = std::vector<boost::json::object>;

// The JSON frame the fake site sends. The type_b preview expected below lists its keys as "data"
// then "type", so the preview is the re-serialised value and not the raw frame text.
constexpr std::string_view kJsonFrame = R"({"type":"tick","data":{"n":1}})";

// Site options shared by both tests: three frames, one text starting with "PING", one JSON object
// and one text containing "zebra".
sorn_test::FakeGameSite::Options analyser_site() {
  sorn_test::FakeGameSite::Options site;
  // The frame only type_c's pattern finds comes last: once its result is
  // there, the socket's earlier frames have been parsed too.
  site.frames = {"PING from server", std::string(kJsonFrame), "a zebra crossing"};
  return site;
}

// Waits (bounded) until the parse results so far satisfy `done`; returns them.
Results wait_for_results(const sorn_test::DriverSession& driver, const std::function<bool(const Results&)>& done) {
  // Every pass re-reads all "parse_result" events. There are at most 600 passes 50 ms apart, so
  // about 30 s. On time-out the last snapshot is returned without failing, and the assertions that
  // follow report what is missing.
  Results results;
  for (int i = 0; i < 600; ++i) {
    results = driver.events("parse_result");
    if (done(results)) break;
    std::this_thread::sleep_for(50ms);
  }
  return results;
}

// at() throws if "parser_type" or "url" is absent, and the url must be a string. Only HTTP results
// whose URL contains the balance path count; any other HTTP result is ignored.
bool is_balance(const boost::json::object& result) {
  return result.at("parser_type") == "http" &&
         result.at("url").as_string().find("/api/wallet/balance") != boost::json::string::npos;
}

// The body is compared as text. The expected texts below list their keys alphabetically, so the
// comparisons depend on the key order of the writer's output.
std::string data_of(const boost::json::object& result) { return sorn::json::to_text(result.at("data")); }

// Data texts of the WebSocket results, one entry per distinct text.
std::set<std::string> ws_data(const Results& results) {
  // A set removes duplicates, so a frame parsed twice counts once, and comparisons ignore arrival
  // order.
  std::set<std::string> out;
  for (const auto& result : results)
    if (result.at("parser_type") == "ws") out.insert(data_of(result));
  return out;
}

TEST_F(RealChrome, TypeBSummarisesTheBalanceBodyAndClassifiesEveryFrame) {
  sorn_test::FakeGameSite site(analyser_site());
  sorn_test::DriverSession driver;
  // This is the driver's first call, so its reply carries id 1. launch_chrome is call 2 and
  // close_chrome call 3, which is why the close reply below expects id 3.
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"type_b"})"), R"({"id":1,"ok":"type_b"})");
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  // Expected type_b classification per frame: "PING from server" becomes message_type "ping", the
  // JSON frame takes its "type" value "tick", and the remaining text becomes "text". Every frame
  // is tagged with filter "all_ws".
  const std::set<std::string> frames{
      R"({"data_type":"text","filter":"all_ws","json_info":null,"message_type":"ping","preview":"PING from server"})",
      R"({"data_type":"json","filter":"all_ws","json_info":{"has_data_field":true,"has_type_field":true,"is_json":true},)"
      R"("message_type":"tick","preview":"{\"data\":{\"n\":1},\"type\":\"tick\"}"})",
      R"({"data_type":"text","filter":"all_ws","json_info":null,"message_type":"text","preview":"a zebra crossing"})"};
  // The balance body is summarised as field names mapped to type names. top_level_count is 2 for
  // "balance" and "currency".
  const std::string balance =
      R"({"data_type":"json","file_name":"balance","filter":"all_http","is_array":false,"is_object":true,)"
      R"("structure":{"balance":"int","currency":"string"},"top_level_count":2})";
  const auto results = wait_for_results(driver, [&](const Results& so_far) {
    const bool body = std::any_of(so_far.begin(), so_far.end(), is_balance);
    const auto seen = ws_data(so_far);
    // std::includes requires both ranges sorted, which std::set provides. Extra frame texts do not
    // stop the wait; the exact check comes later.
    return body && std::includes(seen.begin(), seen.end(), frames.begin(), frames.end());
  });

  std::vector<std::string> bodies;
  for (const auto& result : results)
    if (is_balance(result)) bodies.push_back(data_of(result));
  // The page may fetch the balance more than once, so there can be several bodies; only the first
  // is compared.
  ASSERT_FALSE(bodies.empty()) << driver.errors();
  EXPECT_EQ(bodies.front(), balance);
  // Exact equality: no WebSocket result text beyond the three expected frames may appear.
  EXPECT_EQ(ws_data(results), frames);
  // Each result, HTTP and WebSocket alike, must name the strategy that produced it.
  for (const auto& result : results) EXPECT_EQ(result.at("strategy"), "type_b");

  EXPECT_EQ(driver.call("close_chrome", "{}"), R"({"id":3,"ok":null})");
  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

TEST_F(RealChrome, TypeCExtractsTheChosenFieldAndKeepsOnlyTheMatchingFrame) {
  sorn_test::FakeGameSite site(analyser_site());
  sorn_test::DriverSession driver;
  // Calls 1 to 3 configure the strategy, so launch_chrome is call 4, get_ws_results call 5 and
  // close_chrome call 6.
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"type_c"})"), R"({"id":1,"ok":"type_c"})");
  // With only "balance" chosen, "currency" is left out of the extracted fields, giving
  // {"balance":1000} below.
  EXPECT_EQ(driver.call("set_http_filter_fields", R"({"fields":["balance"]})"), R"({"id":2,"ok":null})");
  // Only the third frame contains "zebra". The PING and JSON frames produce no result, which the
  // exact set comparison further down checks.
  EXPECT_EQ(driver.call("set_ws_filter_patterns", R"({"patterns":["zebra"]})"), R"({"id":3,"ok":null})");
  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  // A text frame has no fields to extract, so extracted_fields is null. matched_pattern names the
  // pattern that hit.
  const std::string zebra =
      R"({"data_type":"text","extracted_fields":null,"filter":"custom_ws","matched_pattern":"zebra",)"
      R"("patterns_applied":["zebra"]})";
  const auto results = wait_for_results(driver, [&](const Results& so_far) {
    return std::any_of(so_far.begin(), so_far.end(), is_balance) && ws_data(so_far).contains(zebra);
  });
  std::vector<std::string> bodies;
  for (const auto& result : results)
    if (is_balance(result)) bodies.push_back(data_of(result));
  ASSERT_FALSE(bodies.empty()) << driver.errors();
  EXPECT_EQ(bodies.front(), R"({"data_type":"json","extracted_fields":{"balance":1000},"file_name":"balance",)"
                            R"("filter":"custom_http","filter_applied":["balance"]})");
  EXPECT_EQ(ws_data(results), std::set<std::string>{zebra});

  // The result store holds the same frames and nothing else from the sockets.
  const auto stored_answer = driver.call("get_ws_results", "{}");
  // Parsing with an error code does not throw, so an answer that is not JSON fails the assertion
  // and prints the answer instead.
  boost::system::error_code ec;
  const auto stored = boost::json::parse(stored_answer, ec);
  ASSERT_FALSE(ec) << stored_answer;
  std::set<std::string> stored_ws;
  // at("ok") throws if the reply is an error. Stored entries carry the parsed payload under
  // "details" rather than "data".
  for (const auto& result : stored.at("ok").as_array())
    if (result.at("parser_type") == "ws") stored_ws.insert(sorn::json::to_text(result.at("details")));
  EXPECT_EQ(stored_ws, std::set<std::string>{zebra});

  // id 6: calls 1 to 3 were setup, 4 the launch and 5 get_ws_results.
  EXPECT_EQ(driver.call("close_chrome", "{}"), R"({"id":6,"ok":null})");
  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

}  // namespace
