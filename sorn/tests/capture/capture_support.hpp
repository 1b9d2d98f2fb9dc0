#pragma once
// Shared set-up of the capture tests: a runtime with blocking helpers, a
// strategy that records what reaches it, and the handles a dispatch needs.
#include "common/async/runtime.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "fixtures/log_capture.hpp"
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"
#include "sorn/src/cdp/event_handles.hpp"
#include "sorn/src/cdp/messages.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace capture_test {

namespace asio = boost::asio;
namespace strategy = sorn_lib::analyzer::strategy;
using namespace std::chrono_literals;

// What reached the recording strategy, as "<call> <filter> <url> <kind> <payload>".
class Journal {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Captured messages that start with `prefix`, in order.
inline std::vector<std::string> with_prefix(const sorn_test::LogCapture& logs, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& line : logs.lines())
    if (line.message.starts_with(prefix)) out.push_back(line.message);
  return out;
}

inline std::string payload_text(const strategy::PayloadData& payload) {
  if (const auto* json = payload.json()) return boost::json::serialize(json->value);
  if (const auto* text = payload.text()) return text->text;
  return "<binary>";
}

// Follows sockets whose URL contains "/game" and HTTP URLs containing
// "api/wallet/balance"; every parse call answers a result whose details are
// the payload (JSON, or the text as a string), unless the payload text is
// in `silent_for`.
class RecordingStrategy : public strategy::ParseStrategy {
 public:
  RecordingStrategy(std::shared_ptr<Journal> journal, std::vector<std::string> silent_for = {})
      : journal_(std::move(journal)), silent_for_(std::move(silent_for)) {}

  std::string_view id() const override { return "rec"; }
  strategy::StrategyDefinition definition() const override { return {"rec", "rec"}; }
  strategy::OptionMap get_options() const override { return {}; }
  void set_options(strategy::OptionMap) override {}
  std::vector<strategy::FilterPattern> http_filters() const override {
    return {strategy::FilterPattern("balance", "api/wallet/balance")};
  }
  std::vector<strategy::FilterPattern> ws_filters() const override {
    return {strategy::FilterPattern("game", "/game")};
  }
  std::optional<strategy::FilterMatch> match_http_filter(std::string_view url) const override {
    return strategy::match_first_filter(http_filters(), url, strategy::FilterKind::http, "rec", "[Rec]");
  }
  std::optional<strategy::FilterMatch> match_ws_filter(std::string_view url) const override {
    return strategy::match_first_filter(ws_filters(), url, strategy::FilterKind::ws, "rec", "[Rec]");
  }
  strategy::ParseOutcome parse_http(std::string_view filter, std::string_view url,
                                    const strategy::PayloadData& payload) const override {
    return record("parse_http", filter, url, payload, strategy::ParserType::http);
  }
  strategy::ParseOutcome parse_ws(std::string_view filter, std::string_view url,
                                  const strategy::PayloadData& payload) const override {
    return record("parse_ws", filter, url, payload, strategy::ParserType::ws);
  }
  strategy::ParseOutcome parse_ws_sent(std::string_view filter, std::string_view url,
                                       const strategy::PayloadData& payload) const override {
    return record("parse_ws_sent", filter, url, payload, strategy::ParserType::ws);
  }
  sorn::Result<boost::json::value> execute_command(std::string_view, const boost::json::value&) const override {
    return boost::json::value(nullptr);
  }
  std::vector<std::string_view> supported_commands() const override { return {}; }

 private:
  strategy::ParseOutcome record(std::string_view call, std::string_view filter, std::string_view url,
                                const strategy::PayloadData& payload, strategy::ParserType type) const {
    const std::string text = payload_text(payload);
    journal_->add(std::string(call) + " " + std::string(filter) + " " + std::string(url) + " " +
                  std::string(payload.kind_name()) + " " + text);
    for (const auto& silent : silent_for_)
      if (silent == text) return std::nullopt;
    boost::json::value details = payload.json() ? payload.json()->value : boost::json::value(text);
    if (type == strategy::ParserType::http) return strategy::StrategyParseResult::http("rec", url, text.size(), details);
    return strategy::StrategyParseResult::ws("rec", url, text.size(), details);
  }

  std::shared_ptr<Journal> journal_;
  std::vector<std::string> silent_for_;
};

inline strategy::StrategyManager::Factory recording_factory(std::shared_ptr<Journal> journal,
                                                            std::vector<std::string> silent_for = {}) {
  return [journal, silent_for](std::string_view) { return std::make_unique<RecordingStrategy>(journal, silent_for); };
}

// The page target of the dispatch tests. Built outside any coroutine: GCC 12
// mishandles braced literals inside one.
inline sorn_lib::cdp::TargetInfo page_target() {
  sorn_lib::cdp::TargetInfo page;
  page.target_id = "t1";
  page.type = "page";
  page.title = "Lobby";
  page.url = "http://h/lobby";
  return page;
}

inline sorn_lib::cdp::CdpEvent event(std::string method, std::string params,
                                     std::optional<std::string> session = "s1") {
  return sorn_lib::cdp::CdpEvent{std::move(method), boost::json::parse(params), std::move(session)};
}

class CaptureTest : public ::testing::Test {
 protected:
  template <class T>
  T run(asio::awaitable<T> task) {
    return runtime.block_on(std::move(task));
  }

  template <class T>
  std::future<T> start(asio::awaitable<T> task) {
    return runtime.start(std::move(task));
  }

  // Puts page_target() in the target registry of `h`, attached as session "s1".
  void add_page(const sorn_lib::cdp::EventHandles& h) {
    run([](sorn_lib::cdp::EventHandles h, sorn_lib::cdp::TargetInfo page) -> asio::awaitable<void> {
      co_await h.target_manager->upsert_target(std::move(page));
      co_await h.target_manager->set_target_session("t1", "s1");
    }(h, page_target()));
  }

  // Handles for dispatches: an empty cdp slot, a fresh capture, the
  // recording strategy active, an empty request map and target registry.
  sorn_lib::cdp::EventHandles make_handles(std::vector<std::string> silent_for = {}) {
    const auto ex = runtime.executor();
    return sorn_lib::cdp::EventHandles{
        events,
        sorn_lib::cdp::make_cdp_manager_slot(ex),
        std::make_shared<sorn_lib::analyzer::websocket::WsHandler>(ex),
        std::make_shared<sorn::async::RwLock<strategy::StrategyManager>>(
            ex, strategy::StrategyManager(recording_factory(journal, std::move(silent_for)))),
        std::make_shared<sorn_lib::cdp::PendingRequests>(ex),
        std::make_shared<sorn_lib::cdp_target::TargetManager>(ex)};
  }

  sorn::async::Runtime runtime{2};
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<sorn::shell::RecordingEventSink> events = std::make_shared<sorn::shell::RecordingEventSink>();
};

// Tests with the real Chromium; the suite name gives them CTest's chrome_ports lock.
class RealChrome : public CaptureTest {};

}  // namespace capture_test
