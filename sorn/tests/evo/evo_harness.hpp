#pragma once
// The game harness around an evo strategy, greeted with the empty table list
// and the strategy information.
#include "sorn/src/evo/evo_strategy.hpp"

#include "fixtures/game_harness.hpp"

namespace evo_test {

using game_test::details_text;
using game_test::HarnessOptions;
using game_test::kUrl;
using game_test::without_times;

class EvoHarness : public game_test::GameHarness<sorn_lib::evo::EvoStrategy> {
 public:
  explicit EvoHarness(HarnessOptions options = {})
      : GameHarness(options, {R"({"stype":"table_list","tables":[]})",
                              R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})"}) {}

  sorn_lib::evo::EvoStrategy& evo() { return strategy(); }
};

}  // namespace evo_test
