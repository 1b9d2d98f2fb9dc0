// The commands as the page reaches them: registered names, argument keys and
// the shell's argument errors.
#include "sorn/src/presentation/commands/strategy_command_table.hpp"

#include "sorn/src/analyzer/strategy/payload_data.hpp"
#include "sorn/src/app/setup_sequence.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/shell/recording_event_sink.hpp"
#include "fixtures/key_order.hpp"
#include "strategy/app_fixture.hpp"

#include <boost/json/parse.hpp>

#include <future>

namespace {

// Builds on the app fixture and adds a router that holds the strategy command table, so each
// command goes through name lookup and argument decoding as the page sends it.
class StrategyCommandTable : public sorn_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Registered after the base SetUp, so each test starts with the full table in the router.
    sorn_lib::presentation::commands::register_strategy_commands(router_, state_);
  }

  // Invokes without waiting; the future carries the answer as the hosts
  // write it.
  std::future<std::string> send(std::string_view name, std::string_view args) {
    // The promise is shared so that the reply callback, which may run after send returns, still
    // owns it.
    auto answer = std::make_shared<std::promise<std::string>>();
    auto future = answer->get_future();
    router_.invoke(name, sorn::json::parse_value(args)->as_object(), [answer](sorn::shell::Reply reply) {
      std::string line;
      sorn::shell::append_reply_members(line, reply);
      // A successful reply's members are written as text and the first five characters are
      // dropped, leaving only the value. A failure becomes "error: " plus its message, which is
      // the form the cases below compare against.
      answer->set_value(reply.ok() ? line.substr(5) : "error: " + reply.error());
    });
    return future;
  }
  // Invokes and waits (bounded) for the answer.
  std::string call(std::string_view name, std::string_view args) { return sorn_test::call_command(router_, name, args); }

  // Built from the base fixture's runtime, which already exists because base members are
  // constructed first.
  sorn::shell::CommandRouter router_{runtime_.executor()};
};

// The cases run in the listed order, so later ones see the effects of earlier ones. type_c is
// selected, then its fields, patterns and options are set, and get_strategy_options and get_config
// then report them. A missing key or an element of the wrong type answers with an error that names
// the key and the command.
TEST_F(StrategyCommandTable, ArgumentsAreReadByTheirKeys) {
  struct Case {
    std::string name, args, answer;
  } cases[] = {
      {"get_parse_strategy", "{}", R"("prog")"},
      {"set_parse_strategy", "{}",
       "error: invalid args `strategyId` for command `set_parse_strategy`: command set_parse_strategy missing "
       "required key strategyId"},
      {"set_parse_strategy", R"({"strategyId":"type_c"})", R"("type_c")"},
      {"set_http_filter_fields", R"({"fields":["id",1]})",
       "error: invalid args `fields` for command `set_http_filter_fields`: invalid type: integer `1`, expected a "
       "string"},
      {"set_http_filter_fields", R"({"fields":["id"]})", "null"},
      {"set_ws_filter_patterns", R"({"patterns":["x"]})", "null"},
      {"set_strategy_options", R"({"options":{"case_sensitive":true}})", "null"},
      {"set_strategy_options", R"({"options":[]})",
       "error: invalid args `options` for command `set_strategy_options`: invalid type: sequence, expected a map"},
      {"get_strategy_options", "{}",
       R"({"case_sensitive":true,"http_target_fields":["id"],"match_mode":"contains","ws_patterns":["x"]})"},
      {"execute_strategy_command", R"({"command":"get_config"})",
       R"({"case_sensitive":true,"http_target_fields":["id"],"match_mode":"contains","success":true,"ws_patterns":["x"]})"},
      {"execute_strategy_command", R"({"command":"nope","params":null})",
       "error: Strategy 'type_c' does not support command 'nope'"},
      {"get_strategy_commands", "{}", R"(["get_config"])"},
      {"load_saved_options", R"({"strategyId":"type_c"})", "{}"},
  };
  // The name and args are printed on failure so a broken case can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.args), c.answer) << c.name << " " << c.args;

  // Only the leading id is checked. The current definition follows the type_c selection made
  // above, while the full list starts with prog.
  EXPECT_TRUE(call("get_current_strategy_definition", "{}").starts_with(R"({"id":"type_c",)"));
  EXPECT_TRUE(call("get_strategy_definitions", "{}").starts_with(R"([{"id":"prog",)"));
}

TEST_F(StrategyCommandTable, StrategyCommandRepliesHaveSortedKeysAtEveryDepth) {
  // evo is selected first because the table and statistics commands below belong to it.
  ASSERT_EQ(call("set_parse_strategy", R"({"strategyId":"evo"})"), R"("evo")");
  {
    // Kept in an inner scope so the manager handle is released before the commands below read the
    // manager again.
    auto manager = run(state_->strategy_manager->read());
    // The three frames give evo a table list, a new game on table a and that table's shoe history,
    // so every command below has data to answer with.
    for (const char* frame : {
             R"({"type":"widget.availableTables","args":{"availableTables":[{"tableId":"a","tableName":"A1","vtId":"v"}]}})",
             R"({"type":"baccarat.newGame","args":{"tableId":"a","gameId":"G1","gameNumber":"7"}})",
             R"({"type":"baccarat.encodedShoeState","args":{"tableId":"a","history_v2":[["Banker",false,1,1]]}})",
         })
      manager->strategy().parse_ws("multitable", "wss://games.test/game/multiwidget/socket",
                                   sorn_lib::analyzer::strategy::PayloadData::from_text(frame));
  }
  for (const char* command : {R"({"command":"get_tables_snapshot"})", R"({"command":"get_game_history"})",
                              R"({"command":"get_table_game_history","params":{"table_id":"a"}})",
                              R"({"command":"get_statistic_data"})",
                              R"({"command":"get_table_statistic","params":{"table_id":"a"}})"}) {
    // Each reply must report success, and first_unsorted_object must find no object with
    // out-of-order keys, down to the nested tables and history entries.
    const auto reply = call("execute_strategy_command", command);
    const auto parsed = boost::json::parse(reply);
    EXPECT_TRUE(parsed.as_object().at("success").as_bool()) << reply;
    EXPECT_EQ(sorn_test::first_unsorted_object(parsed), "") << command << " " << reply;
  }
}

// Selections and option changes sent back to back, without waiting: the
// active strategy always runs with the options stored for it.
TEST_F(StrategyCommandTable, OverlappingSelectionsKeepStrategyAndOptionsTogether) {
  // Setup opens the option store, so selections load saved options and set_strategy_options writes
  // them back.
  run(sorn_lib::app::app_setup_task(dir_ / "data", state_, std::make_shared<sorn::shell::RecordingEventSink>()));
  // Stored before either is selected: prog's defaults would start its
  // signal server on the fixed port.
  for (const auto& [id, port] : {std::pair{"evo", "6101"}, std::pair{"prog", "6102"}})
    ASSERT_TRUE(run([](auto state, std::string id, std::string port) -> boost::asio::awaitable<bool> {
      auto slot = co_await state->option_storage->read();
      std::vector<std::pair<std::string, std::string>> texts;
      texts.emplace_back("ws_broadcast_enabled", "false");
      texts.emplace_back("udp_port", std::move(port));
      co_return (**slot)->save_options(id, texts).ok();
    }(state_, id, port)));
  // Fifty rounds alternate which strategy is selected first. Within a round the three commands are
  // sent without waiting, so the option change can arrive while either selection is still in
  // flight.
  for (int round = 0; round < 50; ++round) {
    const std::string first = round % 2 ? "evo" : "prog", second = round % 2 ? "prog" : "evo";
    std::vector<std::future<std::string>> answers;
    answers.push_back(send("set_parse_strategy", R"({"strategyId":")" + first + "\"}"));
    // The port differs each round (7000 in round 0, 7001 in round 1, and so on), so a value left
    // over from an earlier round would show up as a mismatch.
    answers.push_back(send("set_strategy_options", R"({"options":{"udp_port":)" + std::to_string(7000 + round) + "}}"));
    answers.push_back(send("set_parse_strategy", R"({"strategyId":")" + second + "\"}"));
    // All three answers must arrive within ten seconds, so a stuck round fails instead of hanging.
    for (auto& answer : answers) ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    const std::string active(boost::json::parse(call("get_parse_strategy", "{}")).as_string());
    const auto live = boost::json::parse(call("get_strategy_options", "{}")).at("udp_port");
    const auto stored =
        boost::json::parse(call("load_saved_options", R"({"strategyId":")" + active + "\"}")).at("udp_port");
    // Whichever strategy ended up active, its live port must equal the port stored under its id.
    // That means the option change was applied to, and saved for, the same strategy.
    ASSERT_EQ(live, stored) << "round " << round << ", active " << active;
  }
}

}  // namespace
