// The element click sequence against a fake page: what each step's answer
// makes of the outcome, that nothing follows a failed step, the click point
// and the two mouse events.
#include "click_page.hpp"
#include "targets_test_support.hpp"

#include "sorn/src/cdp/element_click.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <functional>

namespace sorn_lib::cdp {
namespace {

using namespace targets_testing;
using ::testing::ElementsAre;
namespace json = boost::json;
using Fake = sorn_test::FakeDevTools;

// Reply timeout for the rows and cases whose step the fake never answers, so each such step ends
// in a timeout after half a second.
constexpr auto kShortReply = std::chrono::milliseconds(500);

// One case of the locate table: change swaps single answers of serve_click_page for others before
// the attach, and the other fields are what locate_element must return and how many requests it
// may send. By default the root id is 1, no node id is found and the target is page-1.
struct LocateRow {
  const char* name;
  std::function<void(Fake&)> change;
  LocateStatus status;
  // The count shows where the sequence stopped: 1 after the document step, 2 after the query, 3
  // after the box model, and 0 when no request could be sent.
  std::size_t requests;          // sent after the attach
  std::string error = "";        // display text, for the failed requests
  std::optional<std::int64_t> root_node_id = 1;
  std::optional<std::int64_t> node_id = std::nullopt;
  std::string target = "page-1";
  bool short_reply = false;      // the silent rows time out after kShortReply
};

// Each row gets a fresh fake and manager, so its changed answers never reach the next row. The
// change runs after serve_click_page so that it replaces that answer.
TEST(ElementClick, EachStepsAnswerDecidesTheOutcomeAndNothingFollowsAFailure) {
  const auto result = [](const char* method, const char* body) {
    return [=](Fake& fake) { fake.reply_result(method, json::parse(body)); };
  };
  // An error reply is still a reply: such rows expect a ...WithoutResult status and an empty error
  // text, while only send failures and timeouts fill location.error.
  const auto error = [](const char* method) {
    return [=](Fake& fake) { fake.reply_error(method, -32000, "Could not find node"); };
  };
  // The method is never answered, so its request fails with a timeout once the manager's reply
  // timeout passes, which is why these rows set short_reply.
  const auto silent = [](const char* method) { return [=](Fake& fake) { fake.stay_silent(method); }; };
  // Worked cases: page-x was never attached, so nothing is sent. A root id given as text, or
  // 9223372036854775808, which does not fit in i64, counts as missing, while -3 is accepted and
  // passed on. Node id 7.5 counts as missing and 0 means no match. A quad needs eight members, so
  // seven gives ContentQuadTooShort.
  const std::vector<LocateRow> rows{
      {"located", [](Fake&) {}, LocateStatus::Located, 3, "", 1, 7},
      {"no session", [](Fake&) {}, LocateStatus::DocumentRequestFailed, 0,
       "Send failed: No session for target: page-x", std::nullopt, std::nullopt, "page-x"},
      {"document times out", silent("DOM.getDocument"), LocateStatus::DocumentRequestFailed, 1, "Request timeout",
       std::nullopt, std::nullopt, "page-1", true},
      {"document error", error("DOM.getDocument"), LocateStatus::DocumentWithoutResult, 1, "", std::nullopt},
      {"no root", result("DOM.getDocument", "{}"), LocateStatus::RootNodeIdMissing, 1, "", std::nullopt},
      {"text root id", result("DOM.getDocument", R"({"root":{"nodeId":"1"}})"), LocateStatus::RootNodeIdMissing, 1,
       "", std::nullopt},
      {"root id beyond i64", result("DOM.getDocument", R"({"root":{"nodeId":9223372036854775808}})"),
       LocateStatus::RootNodeIdMissing, 1, "", std::nullopt},
      {"negative root id", result("DOM.getDocument", R"({"root":{"nodeId":-3}})"), LocateStatus::Located, 3, "", -3,
       7},
      {"query times out", silent("DOM.querySelector"), LocateStatus::QueryRequestFailed, 2, "Request timeout", 1,
       std::nullopt, "page-1", true},
      {"query error", error("DOM.querySelector"), LocateStatus::QueryWithoutResult, 2},
      {"query without node id", result("DOM.querySelector", "{}"), LocateStatus::NodeIdMissing, 2},
      {"fractional node id", result("DOM.querySelector", R"({"nodeId":7.5})"), LocateStatus::NodeIdMissing, 2},
      {"no match", result("DOM.querySelector", R"({"nodeId":0})"), LocateStatus::NoMatch, 2},
      {"box times out", silent("DOM.getBoxModel"), LocateStatus::BoxModelRequestFailed, 3, "Request timeout", 1, 7,
       "page-1", true},
      {"box error", error("DOM.getBoxModel"), LocateStatus::BoxModelWithoutResult, 3, "", 1, 7},
      {"no model", result("DOM.getBoxModel", "{}"), LocateStatus::ContentQuadMissing, 3, "", 1, 7},
      {"no content", result("DOM.getBoxModel", R"({"model":{}})"), LocateStatus::ContentQuadMissing, 3, "", 1, 7},
      {"content not a list", result("DOM.getBoxModel", R"({"model":{"content":{"0":1}}})"),
       LocateStatus::ContentQuadMissing, 3, "", 1, 7},
      {"seven members", result("DOM.getBoxModel", R"({"model":{"content":[1,2,3,4,5,6,7]}})"),
       LocateStatus::ContentQuadTooShort, 3, "", 1, 7},
  };
  // One runtime serves every row: each manager disconnects at the end of its row, and the runtime
  // stops only after the loop.
  sorn::async::Runtime runtime{2};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Fake fake;
    serve_click_page(fake);
    row.change(fake);
    // Silent rows use the short timeout; the others wait kWait.
    auto manager = attached_manager(runtime, fake, row.short_reply ? kShortReply : kWait);
    const auto location = runtime.block_on(locate_element(manager, row.target, "#go"));
    EXPECT_EQ(location.status, row.status);
    // Errors are compared by their display text, with "" standing for no error.
    EXPECT_EQ(location.error ? location.error->display() : "", row.error);
    EXPECT_EQ(location.root_node_id, row.root_node_id);
    EXPECT_EQ(location.node_id, row.node_id);
    // A click point exists exactly when the status is Located.
    EXPECT_EQ(location.point.has_value(), row.status == LocateStatus::Located);
    EXPECT_EQ(click_requests(fake).size(), row.requests);
    runtime.block_on(manager.disconnect());
  }
  runtime.stop();
}

// The whole path against the default page, checking each request's params in the order they were
// sent.
TEST(ElementClick, LocatesThroughTheRootAndClicksTheQuadsCentreWithPressThenRelease) {
  sorn::async::Runtime runtime{2};
  Fake fake;
  serve_click_page(fake);
  auto manager = attached_manager(runtime, fake, kWait);
  const auto location = runtime.block_on(locate_element(manager, "page-1", "#go"));
  // The centre of the quad 10,20,110,20,110,70,10,70 is x = (10+110)/2 = 60 and y = (20+70)/2 =
  // 45.
  ASSERT_TRUE(location.point);
  EXPECT_EQ(location.point->x, 60.0);
  EXPECT_EQ(location.point->y, 45.0);
  const auto click = runtime.block_on(dispatch_left_click(manager, "page-1", *location.point, AfterFailedPress::Stop));
  EXPECT_TRUE(click.ok());
  EXPECT_TRUE(click.released);
  // The query uses the root id 1 from getDocument and the box model uses node 7 from the query,
  // which shows that each step feeds the next.
  EXPECT_THAT(click_requests(fake),
              ElementsAre(R"(DOM.getDocument {"depth":0})", R"(DOM.querySelector {"nodeId":1,"selector":"#go"})",
                          R"(DOM.getBoxModel {"nodeId":7})",
                          R"(Input.dispatchMouseEvent {"button":"left","clickCount":1,"type":"mousePressed","x":60.0,"y":45.0})",
                          R"(Input.dispatchMouseEvent {"button":"left","clickCount":1,"type":"mouseReleased","x":60.0,"y":45.0})"));
  // Every request after the attach carries the session id that the fake made from the target, "S-"
  // + "page-1".
  for (const auto& request : fake.requests()) {
    if (request.at("method") != "Target.attachToTarget") {
      EXPECT_EQ(request.at("sessionId"), "S-page-1");
    }
  }
  runtime.block_on(manager.disconnect());
  runtime.stop();
}

// x = (q[0]+q[2])/2 and y = (q[1]+q[5])/2, and no other member is read.
TEST(ElementClick, ClickPointReadsOnlyTheFirstThirdSecondAndSixthMembers) {
  const auto point = [](const char* quad) { return click_point_of(json::parse(quad).as_array()); };
  EXPECT_EQ(point("[10,20,110,20,110,70,10,70]").x, 60.0);
  EXPECT_EQ(point("[10,20,110,20,110,70,10,70]").y, 45.0);
  // A rotated box: y from the top-left and the bottom-right corner, not the centre.
  const auto skewed = point("[0,0,10,5,12,40,2,35]");
  // x = (0+10)/2 = 5 and y = (0+40)/2 = 20.
  EXPECT_EQ(skewed.x, 5.0);
  EXPECT_EQ(skewed.y, 20.0);
  // Non-numbers count 0; the unused members may be anything.
  const auto odd = point(R"(["a",3.5,9,null,null,"b",{},[]])");
  // x = ("a" as 0 + 9)/2 = 4.5 and y = (3.5 + "b" as 0)/2 = 1.75.
  EXPECT_EQ(odd.x, 4.5);
  EXPECT_EQ(odd.y, 1.75);
}

// Only the press goes unanswered in the first block and only the release in the second, so each
// block shows the outcome of one failed event.
TEST(ElementClick, AFailedPressStopsOrIsFollowedByTheReleaseAsTheCallerChose) {
  sorn::async::Runtime runtime{2};
  const ClickPoint point{60.0, 45.0};
  {
    Fake fake;
    serve_click_page(fake);
    silence_mouse_event(fake, "mousePressed");
    auto manager = attached_manager(runtime, fake, kShortReply);
    // With Stop, the timed-out press ends the click: one request is sent and nothing is released.
    const auto stop = runtime.block_on(dispatch_left_click(manager, "page-1", point, AfterFailedPress::Stop));
    EXPECT_EQ(stop.press_error, CdpClientError::timeout());
    EXPECT_FALSE(stop.released);
    EXPECT_EQ(click_requests(fake).size(), 1u);
    // With Release, the release is sent after the failed press and gets an empty result. That
    // makes three requests with the earlier press, and ok() stays false because the press failed.
    const auto release = runtime.block_on(dispatch_left_click(manager, "page-1", point, AfterFailedPress::Release));
    EXPECT_EQ(release.press_error, CdpClientError::timeout());
    EXPECT_TRUE(release.released);
    EXPECT_FALSE(release.release_error);
    EXPECT_FALSE(release.ok());
    EXPECT_EQ(click_requests(fake).size(), 3u);
    runtime.block_on(manager.disconnect());
  }
  {
    Fake fake;
    serve_click_page(fake);
    silence_mouse_event(fake, "mouseReleased");
    auto manager = attached_manager(runtime, fake, kShortReply);
    const auto click = runtime.block_on(dispatch_left_click(manager, "page-1", point, AfterFailedPress::Stop));
    EXPECT_FALSE(click.press_error);
    // released means the release was sent, not that it succeeded; its timeout shows in
    // release_error.
    EXPECT_TRUE(click.released);
    EXPECT_EQ(click.release_error, CdpClientError::timeout());
    runtime.block_on(manager.disconnect());
  }
  runtime.stop();
}

}  // namespace
}  // namespace sorn_lib::cdp
