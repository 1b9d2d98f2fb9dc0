// The strategy commands of evo over the game history (the registry and the
// statistics commands are covered with their frames).
#include "evo_harness.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>

namespace evo_test {
namespace {

// The log target whose messages the removal test compares.
constexpr std::string_view kTarget = "sorn_lib::analyzer::strategy::evo";

// The params text is parsed and dereferenced without a check, so it must be valid JSON. The reply
// is returned with created_at and updated_at blanked to "T", or the error is prefixed with "error:
// ", so either outcome compares as one plain string.
std::string run(EvoHarness& h, std::string_view command, std::string_view params = "null") {
  auto reply = h.evo().execute_command(command, *sorn::json::parse_value(params));
  return reply.ok() ? without_times(sorn::json::to_text(*reply)) : "error: " + reply.error();
}

// The supported commands are copied into a vector so the whole sequence, order included, compares
// in one check.
TEST(EvoCommands, TheNineCommandsInOrder) {
  EvoHarness h({.broadcast = false});
  const auto supported = h.evo().supported_commands();
  std::vector<std::string> names(supported.begin(), supported.end());
  EXPECT_EQ(names, (std::vector<std::string>{"remove_inactive_tables", "get_tables_snapshot", "get_game_history",
                                             "get_table_game_history", "clear_game_history",
                                             "clear_table_game_history", "get_statistic_data", "get_table_statistic",
                                             "clear_statistic"}));
}

TEST(EvoCommands, GameHistoryIsReadAndCleared) {
  EvoHarness h({.broadcast = false});
  sorn_test::LogCapture logs("info");
  // Two games on two tables. Only G1 has a game number, which becomes its game_value "7".
  h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T1","gameId":"G1","gameNumber":"7"}})");
  h.feed(R"({"type":"baccarat.newGame","args":{"tableId":"T2","gameId":"G2"}})");
  const std::string g1 =
      R"({"banker_cards":[],"banker_total":0,"betsclosed_received":false,"betsclosingsoon_received":false,)"
      R"("betsopen_received":false,"created_at":"T","dealing_started":false,"game_id":"G1","game_value":"7",)"
      R"("gameresult_value":null,"last_seq":0,"player_cards":[],"player_total":0,"table_id":"T1",)"
      R"("timer_value":null,"updated_at":"T"})";
  EXPECT_EQ(run(h, "get_table_game_history", R"({"table_id":"T1"})"),
            R"({"games":[)" + g1 + R"(],"success":true,"table_id":"T1"})");
  // An unknown table is a success with an empty list, not an error.
  EXPECT_EQ(run(h, "get_table_game_history", R"({"table_id":"none"})"),
            R"({"games":[],"success":true,"table_id":"none"})");
  // The whole history holds two members after the two games on two tables.
  EXPECT_EQ(sorn::json::parse_value(run(h, "get_game_history"))->at("game_history").as_object().size(), 2u);

  struct Case {
    std::string command, params, reply;
  } cases[] = {
      {"get_table_game_history", R"({"table_id":7})", "error: Missing 'table_id' parameter"},
      {"get_table_statistic", "null", "error: Missing 'table_id' parameter"},
      {"clear_table_game_history", R"(["T1"])", "error: Missing 'table_id' parameter"},
      {"clear_table_game_history", R"({"table_id":"T1"})",
       R"({"message":"Game history cleared for table: T1","success":true,"table_id":"T1"})"},
      {"clear_table_game_history", R"({"table_id":"T1"})",
       R"({"message":"No game history found for table: T1","success":false,"table_id":"T1"})"},
      {"clear_game_history", "null", R"({"message":"All game history cleared","success":true})"},
      {"clear_game_history", "null", R"({"message":"All game history cleared","success":true})"},
      {"get_game_history", "null", R"({"game_history":{},"success":true})"},
      {"get_tables_snapshot", "null", R"({"success":true,"tables":[]})"},
      {"remove_inactive_tables", "null", R"({"removed_count":0,"removed_keys":[],"success":true})"},
      {"Clear_statistic", "null", "error: Strategy 'evo' does not support command 'Clear_statistic'"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(h, c.command, c.params), c.reply) << c.command << " " << c.params;
  // Each log line is counted by its own text: one per-table clear line, and the bare line once for
  // each of the two whole-history clears.
  EXPECT_EQ(logs.count("[Evo] Game history cleared for table: T1"), 1u);
  EXPECT_EQ(logs.count("[Evo] Game history cleared"), 2u);
  EXPECT_EQ(logs.count("[Evo] Removed 0 inactive tables: []"), 1u);
}

TEST(EvoCommands, TheTablesSnapshotListsActiveAndInactiveTables) {
  EvoHarness h({.broadcast = false});
  // A table known only from availableTables is inactive but keeps its name and vt_id. A table
  // subscribed through a sent frame is active, named by its id, with a null vt_id.
  h.feed(R"({"type":"widget.availableTables","args":{"availableTables":[{"tableId":"a","tableName":"A1","vtId":"v"}]}})");
  h.feed_sent(R"({"type":"widget.subscribeTable","args":{"tableId":"b"}})");
  EXPECT_EQ(run(h, "get_tables_snapshot"),
            R"({"success":true,"tables":[{"active":false,"key":"a","name":"A1","table_id":"a","vt_id":"v"},)"
            R"({"active":true,"key":"b","name":"b","table_id":"b","vt_id":null}]})");
  // The capture starts after the setup, so the only line it holds is the removal.
  sorn_test::LogCapture logs("info");
  EXPECT_EQ(run(h, "remove_inactive_tables"), R"({"removed_count":1,"removed_keys":["a"],"success":true})");
  EXPECT_EQ(logs.messages(kTarget), std::vector<std::string>{R"([Evo] Removed 1 inactive tables: ["a"])"});
}

}  // namespace
}  // namespace evo_test
