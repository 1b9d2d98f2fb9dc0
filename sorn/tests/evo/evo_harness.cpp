/*
 * Builds the evo test harness: the strategy, a recording event sink and a result store, all on one
 * runtime. Depending on the options, it hands the sink and store to the strategy and starts the
 * strategy's broadcast server with a connected test client. Frames go in through parse_ws or
 * parse_ws_sent on the "multitable" filter. Signals are read back by broadcasting a mark and
 * collecting every text until it returns. Time members are blanked to "T" so outputs compare as
 * exact text.
 */
#include "evo_harness.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <gtest/gtest.h>

namespace evo_test {

using sorn_lib::analyzer::strategy::PayloadData;

namespace {

// The client reads texts in order, so everything received before this mark was broadcast before
// it.
constexpr std::string_view kMark = "#end-of-signals";

// Replaces each created_at and updated_at value, at any depth, with "T". Every other member of an
// object and every element of an array is descended into.
void blank_times(boost::json::value& value) {
  if (auto* object = value.if_object()) {
    for (auto& [key, member] : *object) {
      if (key == "created_at" || key == "updated_at") member = "T";
      else blank_times(member);
    }
  } else if (auto* array = value.if_array()) {
    for (auto& element : *array) blank_times(element);
  }
}

}  // namespace

EvoHarness::EvoHarness(HarnessOptions options)
    : events_(std::make_shared<sorn::shell::RecordingEventSink>()),
      store_(std::make_shared<sorn_lib::analyzer::websocket::WsResultStore>(runtime_.executor())),
      evo_(std::make_unique<sorn_lib::evo::EvoStrategy>(runtime_.executor())) {
  if (options.handles) {
    evo_->set_app_handle(events_);
    evo_->set_ws_result_store(store_);
  }
  // Without broadcast no client exists, and signals() returns an empty list.
  if (!options.broadcast) return;
  // The port first: enabling first would start on the default port.
  port_ = broadcast_test::free_port();
  set_options(R"({"ws_broadcast_port":)" + std::to_string(port_) + "}");
  set_options(R"({"ws_broadcast_enabled":true})");
  // Waits until the server accepts connections, because enabling the server does not guarantee it
  // is already listening.
  client_ = broadcast_test::TestClient::connect_when_listening(port_);
  EXPECT_TRUE(client_) << "no signal client";
  // The greeting of a fresh strategy: the empty table list and the
  // strategy information.
  EXPECT_EQ(signals(), (std::vector<std::string>{R"({"stype":"table_list","tables":[]})",
                                                 R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})"}));
}

// Stops the strategy and waits for that on the runtime, then releases the client and the strategy
// in that order.
EvoHarness::~EvoHarness() {
  runtime_.block_on(evo_->stop());
  client_.reset();
  evo_.reset();
}

sorn_lib::analyzer::strategy::ParseOutcome EvoHarness::feed(std::string_view frame) {
  return evo_->parse_ws("multitable", kUrl, PayloadData::from_text(std::string(frame)));
}

sorn_lib::analyzer::strategy::ParseOutcome EvoHarness::feed_sent(std::string_view frame) {
  return evo_->parse_ws_sent("multitable", kUrl, PayloadData::from_text(std::string(frame)));
}

// Returns what was collected so far and records a test failure when the stream ends or ten seconds
// pass without the mark.
std::vector<std::string> EvoHarness::signals() {
  std::vector<std::string> out;
  if (!client_) return out;
  evo_->broadcast_server()->broadcast(std::string(kMark));
  while (auto text = client_->read_text(std::chrono::seconds(10))) {
    if (*text == kMark) return out;
    out.push_back(std::move(*text));
  }
  ADD_FAILURE() << "signal stream ended before the mark";
  return out;
}

void EvoHarness::set_options(std::string_view json) {
  evo_->set_options(sorn::json::parse_value(json)->as_object());
}

// Unreadable text comes back prefixed instead of throwing, so a comparison shows what was
// received.
std::string without_times(std::string_view json) {
  auto value = sorn::json::parse_value(json);
  if (!value.ok()) return "unreadable: " + std::string(json);
  blank_times(*value);
  return sorn::json::to_text(*value);
}

// An empty outcome gives "no result". Otherwise the details are copied and then blanked, so the
// outcome itself is left unchanged.
std::string details_text(const sorn_lib::analyzer::strategy::ParseOutcome& outcome) {
  if (!outcome) return "no result";
  boost::json::value details = outcome->details;
  blank_times(details);
  return sorn::json::to_text(details);
}

}  // namespace evo_test
