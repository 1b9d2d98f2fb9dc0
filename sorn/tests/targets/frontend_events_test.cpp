/*
 * Checks the JSON text that the frontend event helpers and record types produce. Each emit_
 * function writes exactly one record into a RecordingEventSink, an event name with a payload whose
 * keys come in a fixed order. parse_result payloads sort the keys of the data at every depth and
 * carry a timestamp, either the one given or one stamped now in UTC. The to_json forms of the
 * registry and target records keep their own key order and camelCase keys.
 */
#include "common/shell/recording_event_sink.hpp"
#include "common/json/writer.hpp"
#include "sorn/src/cdp/frontend_events.hpp"
#include "sorn/src/cdp/frontend_records.hpp"

#include <boost/json/parse.hpp>
#include <gmock/gmock.h>

#include <functional>
#include <regex>

namespace sorn_lib::cdp {
namespace {

using sorn::shell::RecordingEventSink;

// Payloads are compared as exact text, so key order and escaping both count: the quotes in the ws
// URL must come out escaped just as they were written.
TEST(FrontendEvents, EachEventCarriesItsKeysInOrder) {
  struct Case {
    std::function<void(RecordingEventSink&)> emit;
    const char* event;
    const char* payload;
  };
  const std::vector<Case> cases{
      {[](auto& s) { emit_target_created(s, "T1", "page", "https://a.test/"); }, "target:created",
       R"({"target_id":"T1","target_type":"page","url":"https://a.test/"})"},
      {[](auto& s) { emit_target_attached(s, "T1", "S1"); }, "target:attached", R"({"target_id":"T1","session_id":"S1"})"},
      {[](auto& s) { emit_target_info_changed(s, "T1", "iframe", "", ""); }, "target:info_changed",
       R"({"target_id":"T1","target_type":"iframe","title":"","url":""})"},
      {[](auto& s) { emit_target_destroyed(s, "T1"); }, "target:destroyed", R"({"target_id":"T1"})"},
      {[](auto& s) { emit_target_crashed(s, "T1"); }, "target:crashed", R"({"target_id":"T1"})"},
      {[](auto& s) { emit_ws_registry_updated(s, "T1", "R.1", "wss://g.test/s?\"q\"", "default"); },
       "ws:registry_updated", R"({"target_id":"T1","request_id":"R.1","url":"wss://g.test/s?\"q\"","pattern_name":"default"})"},
  };
  for (const auto& c : cases) {
    RecordingEventSink sink;
    c.emit(sink);
    const auto records = sink.records();
    // Exactly one record must exist before records[0] is read.
    ASSERT_EQ(records.size(), 1u) << c.event;
    EXPECT_EQ(records[0].event, c.event);
    EXPECT_EQ(records[0].payload, c.payload);
  }
}

TEST(FrontendEvents, ParseResultSortsDataAndStampsUtc) {
  EXPECT_EQ(parse_result_payload("ws", "prog", "wss://g.test/", 12, boost::json::parse(R"({"z":1,"a":{"y":2,"b":[1.0]}})"),
                                 "2026-12-14T09:00:00+00:00"),
            R"({"parser_type":"ws","strategy":"prog","url":"wss://g.test/","content_length":12,)"
            R"("data":{"a":{"b":[1.0],"y":2},"z":1},"timestamp":"2026-12-14T09:00:00+00:00"})");

  RecordingEventSink sink;
  // Without a timestamp, the payload is stamped now: the regex accepts a milli-, micro- or
  // nanosecond fraction or none, but only the +00:00 offset.
  emit_parse_result(sink, "http", "evo", "", 0, boost::json::object{});
  const auto payloads = sink.payloads("parse_result");
  ASSERT_EQ(payloads.size(), 1u);
  const auto parsed = boost::json::parse(payloads[0]).as_object();
  EXPECT_EQ(parsed.at("data"), boost::json::object{});
  const std::string stamp(parsed.at("timestamp").as_string());
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << stamp;
}

TEST(FrontendRecords, RegistryAndTargetRecordsKeepTheirKeyOrder) {
  // A missing buffered_amount is written as null, and once it is set it becomes a number.
  WsRegistryEntry entry{"R1", "default", "wss://g.test/", 1, "OPEN", std::nullopt};
  EXPECT_EQ(sorn::json::to_text_in_order(to_json(entry)),
            R"({"requestId":"R1","patternName":"default","url":"wss://g.test/","readyState":1,)"
            R"("readyStateText":"OPEN","bufferedAmount":null})");
  entry.buffered_amount = 42;
  // The unified entry puts targetId before all the fields of the wrapped entry.
  EXPECT_EQ(sorn::json::to_text_in_order(to_json(UnifiedWsRegistryEntry{"T1", entry})),
            R"({"targetId":"T1","requestId":"R1","patternName":"default","url":"wss://g.test/","readyState":1,)"
            R"("readyStateText":"OPEN","bufferedAmount":42})");
  EXPECT_EQ(sorn::json::to_text_in_order(to_json(AttachedTargetInfo{"T1", "iframe", "https://f.test/", "F"})),
            R"({"targetId":"T1","targetType":"iframe","url":"https://f.test/","title":"F"})");
}

}  // namespace
}  // namespace sorn_lib::cdp
