// Whole frames into the evo strategy, one per input line (a line starting
// with '>' is a frame the page sent). The strategy broadcasts (its builders
// run; no client listens) and emits to a sink that checks every payload is
// JSON. After each input every table keeps at most three games; then the
// strategy is emptied so inputs do not pile up.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/evo/evo_strategy.hpp"

#include "common/async/runtime.hpp"
#include "common/json/reader.hpp"
#include "common/log/log.hpp"
#include "common/shell/event_sink.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using sorn_lib::analyzer::strategy::PayloadData;
using sorn_lib::evo::EvoStrategy;

constexpr std::string_view kUrl = "wss://games.test/game/multiwidget/socket";

class CheckingSink final : public sorn::shell::EventSink {
 public:
  void emit(std::string_view, std::string payload_json) override {
    FUZZ_CHECK(sorn::json::parse_value(payload_json).ok(), "an event payload that is not JSON");
  }
};

std::uint16_t free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

struct Fixture {
  sorn::async::Runtime runtime{2};
  std::unique_ptr<EvoStrategy> evo;

  Fixture() {
    sorn::log::set_filter("off");
    evo = std::make_unique<EvoStrategy>(runtime.executor());
    evo->set_app_handle(std::make_shared<CheckingSink>());
    set_options(R"({"ws_broadcast_port":)" + std::to_string(free_port()) + "}");
    set_options(R"({"ws_broadcast_enabled":true})");
  }

  void set_options(const std::string& json) { evo->set_options(sorn::json::parse_value(json)->as_object()); }

  boost::json::value command(std::string_view name) {
    auto reply = evo->execute_command(name, boost::json::object{});
    FUZZ_CHECK(reply.ok(), "a command failed");
    return *reply;
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture;  // never destroyed: delayed checks may still run at exit
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto cut = rest.find('\n');
    std::string_view line = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (line.starts_with('>'))
      (void)f.evo->parse_ws_sent("multitable", kUrl, PayloadData::from_text(std::string(line.substr(1))));
    else
      (void)f.evo->parse_ws("multitable", kUrl, PayloadData::from_text(std::string(line)));
  }

  const auto history = f.command("get_game_history");
  for (const auto& [table, games] : history.at("game_history").as_object())
    FUZZ_CHECK(games.as_array().size() <= sorn_lib::analyzer::strategy::GameHistory::kGamesPerTable, "a table keeps too many games");

  (void)f.command("clear_game_history");
  (void)f.command("clear_statistic");
  (void)f.evo->parse_ws("multitable", kUrl,
                        PayloadData::from_text(R"({"type":"widget.availableTables","args":{"availableTables":[]}})"));
  (void)f.command("remove_inactive_tables");
  return 0;
}
