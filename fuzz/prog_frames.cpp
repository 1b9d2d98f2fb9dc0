// Whole lobby frames into the prog strategy, one per input line (a line
// starting with '<' is the table name file's body). The strategy broadcasts
// (its builders run; no client listens) and emits to a sink that checks
// every payload is JSON. After each input every table keeps at most three
// games; then the strategy is emptied so inputs do not pile up.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/prog/prog_strategy.hpp"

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
using sorn_lib::prog::ProgStrategy;

constexpr std::string_view kUrl = "wss://games.test/game/multiwidget/socket";
constexpr std::string_view kTableNameUrl = "https://games.test/table_name.json";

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
  std::unique_ptr<ProgStrategy> prog;

  Fixture() {
    sorn::log::set_filter("off");
    prog = std::make_unique<ProgStrategy>(runtime.executor());
    prog->set_app_handle(std::make_shared<CheckingSink>());
    set_options(R"({"ws_broadcast_port":)" + std::to_string(free_port()) + "}");
    set_options(R"({"ws_broadcast_enabled":true})");
  }

  void set_options(const std::string& json) { prog->set_options(sorn::json::parse_value(json)->as_object()); }

  boost::json::value command(std::string_view name) {
    auto reply = prog->execute_command(name, boost::json::object{});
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
    if (line.starts_with('<'))
      (void)f.prog->parse_http("table_name", kTableNameUrl, PayloadData::from_text(std::string(line.substr(1))));
    else
      (void)f.prog->parse_ws("multitable", kUrl, PayloadData::from_text(std::string(line)));
  }

  const auto history = f.command("get_game_history");
  for (const auto& [table, games] : history.at("game_history").as_object())
    FUZZ_CHECK(games.as_array().size() <= sorn_lib::analyzer::strategy::GameHistory::kGamesPerTable,
               "a table keeps too many games");

  (void)f.command("clear_game_history");
  (void)f.command("clear_statistic");
  (void)f.prog->parse_http("table_name", kTableNameUrl, PayloadData::from_text(R"({"game":{}})"));
  (void)f.command("remove_inactive_tables");
  const auto tables = f.command("get_tables_snapshot");
  FUZZ_CHECK(tables.at("tables").as_array().empty(), "tables outlive an empty table name file");
  return 0;
}
