// Whole frames into the evo strategy, one per input line (a line starting
// with '>' is a frame the page sent). After each input every table keeps at
// most three games; then the strategy is emptied so inputs do not pile up.
#include "fuzz/strategy_fixture.hpp"

#include "sorn/src/evo/evo_strategy.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using sorn_lib::analyzer::strategy::PayloadData;

constexpr std::string_view kUrl = "wss://games.test/game/multiwidget/socket";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& f = sorn_fuzz::strategy_fixture<sorn_lib::evo::EvoStrategy>();
  auto& evo = *f.strategy;
  sorn_fuzz::for_each_line(data, size, [&](std::string_view line) {
    if (line.starts_with('>'))
      (void)evo.parse_ws_sent("multitable", kUrl, PayloadData::from_text(std::string(line.substr(1))));
    else
      (void)evo.parse_ws("multitable", kUrl, PayloadData::from_text(std::string(line)));
  });

  f.check_history_within_cap();
  (void)f.command("clear_game_history");
  (void)f.command("clear_statistic");
  (void)evo.parse_ws("multitable", kUrl,
                     PayloadData::from_text(R"({"type":"widget.availableTables","args":{"availableTables":[]}})"));
  (void)f.command("remove_inactive_tables");
  return 0;
}
