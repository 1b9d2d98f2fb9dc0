/*
 * Provides a ParseStrategy that writes each handle setter, each stop and each parse_ws call into a
 * journal it shares with the test, so the test can read back the order in which a manager hands
 * things over. Each entry is the strategy's id, a colon and the event name, so several instances
 * can share one journal and still be told apart. It matches websocket URLs only through its single
 * "socket" filter on "/ws" and answers each such frame with an empty ws result. It refuses HTTP,
 * offers no commands and ignores options.
 */
#pragma once
// A strategy that records what reaches it: the handles it is given, in
// order, whether it was stopped, and the payloads its parse calls receive.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

#include <memory>
#include <string>
#include <vector>

namespace sorn_test {

namespace strategy = sorn_lib::analyzer::strategy;

struct StrategyJournal {
  // The strategy only appends, in call order, and never removes entries; tests clear the vector
  // themselves between phases.
  std::vector<std::string> events;  // "<id>:<event>"
};

class RecordingStrategy : public strategy::ParseStrategy {
 public:
  RecordingStrategy(std::string id, std::shared_ptr<StrategyJournal> journal)
      : id_(std::move(id)), journal_(std::move(journal)) {}

  std::string_view id() const override { return id_; }
  strategy::StrategyDefinition definition() const override { return {id_, id_}; }
  strategy::OptionMap get_options() const override { return {}; }
  void set_options(strategy::OptionMap) override {}
  std::vector<strategy::FilterPattern> http_filters() const override { return {}; }
  std::vector<strategy::FilterPattern> ws_filters() const override { return {strategy::FilterPattern("socket", "/ws")}; }
  std::optional<strategy::FilterMatch> match_http_filter(std::string_view) const override { return std::nullopt; }
  // Runs the shared first-match helper over the one ws filter, so a matching URL yields a match
  // for the filter named "socket", which is the name parse_ws later records.
  std::optional<strategy::FilterMatch> match_ws_filter(std::string_view url) const override {
    return strategy::match_first_filter(ws_filters(), url, strategy::FilterKind::ws, "test", "[Rec]");
  }
  strategy::ParseOutcome parse_http(std::string_view, std::string_view, const strategy::PayloadData&) const override {
    return std::nullopt;
  }
  strategy::ParseOutcome parse_ws(std::string_view filter, std::string_view url,
                                  const strategy::PayloadData& payload) const override {
    // The payload's kind name goes into the entry, so tests can see whether the caller classed a
    // frame as json or text.
    record("parse_ws " + std::string(filter) + " " + std::string(payload.kind_name()));
    return strategy::StrategyParseResult::ws(id_, url, 0, nullptr);
  }
  sorn::Result<boost::json::value> execute_command(std::string_view, const boost::json::value&) const override {
    return boost::json::value(nullptr);
  }
  std::vector<std::string_view> supported_commands() const override { return {}; }

  void set_ws_result_store(strategy::ResultStoreHandle) override { record("result_store"); }
  void set_app_handle(strategy::AppHandle) override { record("app_handle"); }
  void set_ws_instance_manager(strategy::InstanceManagerHandle) override { record("instance_manager"); }
  void set_cdp_manager(strategy::CdpSlot) override { record("cdp_manager"); }
  void set_user_info(strategy::UserProfileSlot) override { record("user_info"); }
  boost::asio::awaitable<void> stop() override {
    record("stop");
    co_return;
  }

 private:
  // Const so that the const parse methods can record too; the journal is shared, so the write
  // lands outside this object.
  void record(std::string event) const { journal_->events.push_back(id_ + ":" + event); }

  std::string id_;
  std::shared_ptr<StrategyJournal> journal_;
};

}  // namespace sorn_test
