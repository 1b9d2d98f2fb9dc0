// Frames the game page sends: rejected bets and subscriptions.
#include "evo_harness.hpp"

#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace evo_test {
namespace {

using sorn_lib::analyzer::strategy::PayloadData;
using Texts = std::vector<std::string>;
// kTarget is the log target whose messages the dropped-frames test compares.
constexpr std::string_view kTarget = "sorn_lib::analyzer::strategy::evo";

TEST(EvoSentFrames, ARejectedBetIsSignalled) {
  EvoHarness h;
  struct Case {
    std::string value;
    std::string game_id, game_time;
  } cases[] = {
      {R"({"gameId":"G1","gameTime":"12:00:01"})", "G1", "12:00:01"},
      {R"({"gameId":5})", "", ""},
      {R"("text")", "", ""},
      {"null", "", ""},
  };
  for (const auto& c : cases) {
    // The rejected bet is wrapped in a log object, just as the page sends it.
    auto outcome = h.feed_sent(R"({"log":{"type":"CLIENT_BET_REJECTED","value":)" + c.value + "}}");
    EXPECT_EQ(details_text(outcome), R"({"filter":"bet_rejected","gameId":")" + c.game_id + R"(","gameTime":")" +
                                         c.game_time + R"("})");
    EXPECT_EQ(h.signals(), Texts{R"({"gameId":")" + c.game_id + R"(","gameTime":")" + c.game_time +
                                 R"(","stype":"bet_rejected"})"});
  }
}

TEST(EvoSentFrames, OtherFramesAreDropped) {
  EvoHarness h({.broadcast = false});
  sorn_test::LogCapture logs("debug");
  EXPECT_FALSE(h.feed_sent(R"({"log":{"type":"CLIENT_BET_CHIP","value":{}}})"));
  EXPECT_FALSE(h.feed_sent(R"({"type":"subscribeTable","args":{"tableId":"t1"}})"));
  EXPECT_FALSE(h.feed_sent(R"({"type":7})"));
  EXPECT_FALSE(h.feed_sent("not json"));
  // Under the filter "other" even a rejected-bet frame is dropped, and only the entry line is
  // logged.
  EXPECT_FALSE(h.evo().parse_ws_sent("other", kUrl, PayloadData::from_text(R"({"log":{"type":"CLIENT_BET_REJECTED"}})")));
  const std::string entry = "[Evo] parse_ws_sent called - filter: multitable, url: " + std::string(kUrl);
  // A type that is not a string and text that is not JSON each log only the entry line.
  EXPECT_EQ(logs.messages(kTarget),
            (Texts{entry, "[Evo] WS sent log message: type=CLIENT_BET_CHIP", "[Evo] Unhandled log type: CLIENT_BET_CHIP",
                   entry, "[Evo] WS sent message: type=subscribeTable", "[Evo] Ignored sent message: subscribeTable",
                   entry, entry, "[Evo] parse_ws_sent called - filter: other, url: " + std::string(kUrl)}));

  // A `log` that is not an object leaves the frame to its `type`.
  auto command = h.feed_sent(R"({"log":"x","type":"widget.subscribeTable","args":{"tableId":"t1"}})");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->details.at("filter"), "subscribe_table");
}

}  // namespace
}  // namespace evo_test
