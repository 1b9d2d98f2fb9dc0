#pragma once
// The strategy harnesses' shared setup: one strategy that broadcasts (its
// builders run; no client listens) and emits to a sink that checks every
// payload is JSON, plus the per-input checks both harnesses make.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/analyzer/strategy/game_history.hpp"

#include "common/async/runtime.hpp"
#include "common/json/reader.hpp"
#include "common/log/log.hpp"
#include "common/shell/event_sink.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sorn_fuzz {

class CheckingSink final : public sorn::shell::EventSink {
 public:
  void emit(std::string_view, std::string payload_json) override {
    FUZZ_CHECK(sorn::json::parse_value(payload_json).ok(), "an event payload that is not JSON");
  }
};

inline std::uint16_t free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

template <class Strategy>
struct StrategyFixture {
  sorn::async::Runtime runtime{2};
  std::unique_ptr<Strategy> strategy;

  StrategyFixture() {
    sorn::log::set_filter("off");
    strategy = std::make_unique<Strategy>(runtime.executor());
    strategy->set_app_handle(std::make_shared<CheckingSink>());
    set_options(R"({"ws_broadcast_port":)" + std::to_string(free_port()) + "}");
    set_options(R"({"ws_broadcast_enabled":true})");
  }

  void set_options(const std::string& json) { strategy->set_options(sorn::json::parse_value(json)->as_object()); }

  boost::json::value command(std::string_view name) {
    auto reply = strategy->execute_command(name, boost::json::object{});
    FUZZ_CHECK(reply.ok(), "a command failed");
    return *reply;
  }

  void check_history_within_cap() {
    const auto history = command("get_game_history");
    for (const auto& [table, games] : history.at("game_history").as_object())
      FUZZ_CHECK(games.as_array().size() <= sorn_lib::analyzer::strategy::GameHistory::kGamesPerTable,
                 "a table keeps too many games");
  }
};

// One per strategy type, never destroyed: delayed checks may still run at exit.
template <class Strategy>
StrategyFixture<Strategy>& strategy_fixture() {
  static auto* f = new StrategyFixture<Strategy>;
  return *f;
}

// Calls on_line for each line of the input, its last line unterminated or not.
template <class OnLine>
void for_each_line(const std::uint8_t* data, std::size_t size, OnLine on_line) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto cut = rest.find('\n');
    on_line(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
  }
}

}  // namespace sorn_fuzz
