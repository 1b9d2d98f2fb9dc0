#pragma once
// The game harness around a prog strategy: without a profile its clients are
// greeted with the empty table list only.
#include "sorn/src/prog/prog_strategy.hpp"

#include "fixtures/game_harness.hpp"

namespace prog_test {

using game_test::details_text;
using game_test::HarnessOptions;
using game_test::kUrl;
using game_test::without_times;
using Texts = std::vector<std::string>;

inline constexpr std::string_view kTarget = "sorn_lib::analyzer::strategy::prog";
inline constexpr std::string_view kEmptyList = R"({"stype":"table_list","tables":[]})";

class ProgHarness : public game_test::GameHarness<sorn_lib::prog::ProgStrategy> {
 public:
  explicit ProgHarness(HarnessOptions options = {}) : GameHarness(options, {std::string(kEmptyList)}) {}

  sorn_lib::prog::ProgStrategy& prog() { return strategy(); }

  // A response body as the capture hands it over.
  sorn_lib::analyzer::strategy::ParseOutcome http(std::string_view filter, std::string_view url,
                                                  std::string_view body) {
    return prog().parse_http(filter, url,
                             sorn_lib::analyzer::strategy::PayloadData::from_text(std::string(body)));
  }
  // The table name file with these keys, then a "tableconfig" per (key, id).
  void register_tables(std::string_view game_object,
                       const std::vector<std::pair<std::string, std::string>>& configs = {}) {
    http("table_name", "https://games.test/table_name.json", R"({"game":)" + std::string(game_object) + "}");
    for (const auto& [key, id] : configs)
      feed(R"({"tableconfig":{"table_name":")" + key + R"(","tableId":")" + id + R"("}})");
  }
};

}  // namespace prog_test
