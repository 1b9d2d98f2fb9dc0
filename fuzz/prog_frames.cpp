// Whole lobby frames into the prog strategy, one per input line (a line
// starting with '<' is the table name file's body). After each input every
// table keeps at most three games; then the strategy is emptied so inputs do
// not pile up.
#include "fuzz/strategy_fixture.hpp"

#include "sorn/src/prog/prog_strategy.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using sorn_lib::analyzer::strategy::PayloadData;

constexpr std::string_view kUrl = "wss://games.test/game/multiwidget/socket";
constexpr std::string_view kTableNameUrl = "https://games.test/table_name.json";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& f = sorn_fuzz::strategy_fixture<sorn_lib::prog::ProgStrategy>();
  auto& prog = *f.strategy;
  sorn_fuzz::for_each_line(data, size, [&](std::string_view line) {
    if (line.starts_with('<'))
      (void)prog.parse_http("table_name", kTableNameUrl, PayloadData::from_text(std::string(line.substr(1))));
    else
      (void)prog.parse_ws("multitable", kUrl, PayloadData::from_text(std::string(line)));
  });

  f.check_history_within_cap();
  (void)f.command("clear_game_history");
  (void)f.command("clear_statistic");
  (void)prog.parse_http("table_name", kTableNameUrl, PayloadData::from_text(R"({"game":{}})"));
  (void)f.command("remove_inactive_tables");
  const auto tables = f.command("get_tables_snapshot");
  FUZZ_CHECK(tables.at("tables").as_array().empty(), "tables outlive an empty table name file");
  return 0;
}
