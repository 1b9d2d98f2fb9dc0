// The nine strategy commands against what the frames left behind.
#include "prog_harness.hpp"

#include "sorn/src/analyzer/strategy/game_commands.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace prog_test {
namespace {

std::string run(ProgHarness& h, std::string_view command, std::string_view params = "{}") {
  auto reply = h.prog().execute_command(command, *sorn::json::parse_value(params));
  if (!reply.ok()) return "error: " + reply.error();
  return without_times(sorn::json::to_text(*reply));
}

TEST(ProgCommands, ReadAndClearWhatTheFramesLeft) {
  ProgHarness h;
  h.feed(R"({"betsopen":{"table":"T1","game":"g1","seq":1}})");
  h.feed(R"({"statistic":{"table":"T1","seq":2,"value":"{\"beadPlate\":[[\"R\"]]}"}})");
  h.feed(R"({"statistic":{"table":"T2","value":"{}"}})");
  EXPECT_EQ(h.prog().supported_commands(), sorn_lib::analyzer::strategy::game_strategy_commands());
  const std::string game =
      R"({"banker_cards":[],"banker_total":0,"betsclosed_received":false,"betsclosingsoon_received":false,)"
      R"("betsopen_received":true,"created_at":"T","dealing_started":false,"game_id":"g1","game_value":null,)"
      R"("gameresult_value":null,"last_seq":1,"player_cards":[],"player_total":0,"table_id":"T1",)"
      R"("timer_value":null,"updated_at":"T"})";
  const std::string shoe = R"({"bead_plate":[["R"]],"big_road":[],"seq":2,"shoe":"B"})";
  struct Step {
    std::string command, params, reply;
  } steps[] = {
      {"get_game_history", "{}", R"({"game_history":{"T1":[)" + game + R"(]},"success":true})"},
      {"get_table_game_history", R"({"table_id":"T1"})", R"({"games":[)" + game + R"(],"success":true,"table_id":"T1"})"},
      {"get_table_game_history", R"({"table_id":"none"})", R"({"games":[],"success":true,"table_id":"none"})"},
      {"get_table_statistic", R"({"table_id":"T1"})", R"({"statistic":)" + shoe + R"(,"success":true,"table_id":"T1"})"},
      {"get_table_statistic", R"({"table_id":"none"})", R"({"statistic":null,"success":false,"table_id":"none"})"},
      {"get_table_statistic", R"({"table_id":7})", "error: Missing 'table_id' parameter"},
      {"clear_table_game_history", R"(["T1"])", "error: Missing 'table_id' parameter"},
      {"clear_table_game_history", R"({"table_id":"T1"})",
       R"({"message":"Game history cleared for table: T1","success":true,"table_id":"T1"})"},
      {"clear_table_game_history", R"({"table_id":"T1"})",
       R"({"message":"No game history found for table: T1","success":false,"table_id":"T1"})"},
      {"get_game_history", "{}", R"({"game_history":{},"success":true})"},
      {"clear_game_history", "{}", R"({"message":"All game history cleared","success":true})"},
      {"clear_statistic", "{}", R"({"message":"All statistic data cleared","success":true})"},
      {"get_statistic_data", "{}", R"({"statistic":{},"success":true})"},
      {"Get_Statistic_Data", "{}", "error: Strategy 'prog' does not support command 'Get_Statistic_Data'"},
  };
  for (const auto& s : steps) EXPECT_EQ(run(h, s.command, s.params), s.reply) << s.command << " " << s.params;

  // After clearing, the next statistic repopulates its table only.
  EXPECT_EQ(h.feed(R"({"statistic":{"table":"T2","value":"{}"}})")->details.at("statistic_snapshot").as_object().size(),
            1u);
}

TEST(ProgCommands, RemovingInactiveTablesAfterATableFile) {
  ProgHarness h;
  h.register_tables(R"({"BACCARAT_1":"B1","BACCARAT_2":"B2","BACCARAT_3":"B3"})", {{"BACCARAT_2", "t2"}});
  h.signals();
  sorn_test::LogCapture logs("info");
  EXPECT_EQ(run(h, "remove_inactive_tables"),
            R"({"removed_count":2,"removed_keys":["BACCARAT_1","BACCARAT_3"],"success":true})");
  EXPECT_EQ(run(h, "remove_inactive_tables"), R"({"removed_count":0,"removed_keys":[],"success":true})");
  EXPECT_EQ(logs.messages(kTarget), (Texts{R"([Prog] Removed 2 inactive tables: ["BACCARAT_1", "BACCARAT_3"])",
                                           "[Prog] Removed 0 inactive tables: []"}));
  const std::string listed = R"({"stype":"table_list","tables":[{"tid":"t2","title":"B2"}]})";
  EXPECT_EQ(h.signals(), (Texts{listed, listed}));
  EXPECT_EQ(run(h, "get_tables_snapshot"),
            R"({"success":true,"tables":[{"active":true,"key":"BACCARAT_2","name":"B2","table_id":"t2"}]})");

  // A new table file makes every table inactive: all go, the list empties.
  h.register_tables(R"({"BACCARAT_2":"B2"})");
  h.signals();
  EXPECT_EQ(run(h, "remove_inactive_tables"), R"({"removed_count":1,"removed_keys":["BACCARAT_2"],"success":true})");
  EXPECT_EQ(h.signals(), Texts{std::string(kEmptyList)});
}

}  // namespace
}  // namespace prog_test
