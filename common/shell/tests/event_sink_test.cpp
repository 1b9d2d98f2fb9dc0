/*
 * Checks RecordingEventSink across threads. wait_for blocks until an event with that name arrives,
 * hands each event to one wait only, skips other names and returns nullopt on timeout. Keys from
 * emit_json are expected sorted at every depth, and records() keeps all three events.
 */
#include "common/shell/recording_event_sink.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <thread>

using sorn::shell::RecordingEventSink;

TEST(RecordingEventSink, WaitsForEventsFromOtherThreadsAndHandsEachOutOnce) {
  RecordingEventSink sink;
  std::thread emitter([&] {
    sink.emit("other", "1");
    sink.emit_json("status", boost::json::parse(R"({"zeta":1,"alpha":{"y":2,"x":1}})"));
    sink.emit("status", "\"second\"");
  });
  auto first = sink.wait_for("status", std::chrono::seconds(10));
  auto second = sink.wait_for("status", std::chrono::seconds(10));
  emitter.join();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, R"({"alpha":{"x":1,"y":2},"zeta":1})");
  EXPECT_EQ(second, "\"second\"");
  EXPECT_FALSE(sink.wait_for("status", std::chrono::milliseconds(10)).has_value());
  EXPECT_EQ(sink.records().size(), 3u);
  EXPECT_EQ(sink.payloads("other"), std::vector<std::string>{"1"});
}
