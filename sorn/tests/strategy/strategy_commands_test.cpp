/*
 * Calls the strategy command functions directly, without the router, against the app fixture's
 * state, and checks replies, log lines and what the option store holds. Replies are turned into
 * text in the order they were built, so key order in the expected strings matters. open_store runs
 * app setup with a placeholder event sink. That opens the option database under the test directory
 * and hands the sink to the strategy manager. Tests that skip it run with no store, where saves
 * fail but options still apply. select, options and set_options wrap the matching commands and
 * return their reply text.
 */
#include "sorn/src/app/setup_sequence.hpp"
#include "sorn/src/presentation/commands/option_commands.hpp"
#include "sorn/src/presentation/commands/strategy_commands.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "strategy/log_lines.hpp"
#include "strategy/app_fixture.hpp"

#include <fstream>

namespace {

namespace cmd = sorn_lib::presentation::commands;
using sorn_test::LogCapture;

std::string text(const cmd::CommandReply& reply) {
  // Replies are written as built, so this shows the order the driver would.
  return reply.ok() ? sorn::json::to_text_in_order(*reply) : "error: " + reply.error();
}

// Parses the text and takes it as an object; the callers pass only object literals.
boost::json::object json_object(std::string_view json) { return sorn::json::parse_value(json)->as_object(); }

class StrategyCommands : public sorn_test::AppFixture {
 protected:
  // The aliasing shared_ptr owns an int but points at this fixture. It is kept in app_ so tests
  // can compare the manager's handle with it by address.
  void open_store() {
    // Any non-null handle: prog drops it, the manager keeps it.
    app_ = std::shared_ptr<sorn::shell::EventSink>(std::make_shared<int>(0),
                                                   reinterpret_cast<sorn::shell::EventSink*>(this));
    run(sorn_lib::app::app_setup_task(dir_ / "data", state_, app_));
  }
  std::string select(const std::string& id) { return text(run(cmd::set_parse_strategy(state_, id))); }
  std::string options() { return text(run(cmd::get_strategy_options(state_))); }
  std::string set_options(std::string_view json) { return text(run(cmd::set_strategy_options(state_, json_object(json)))); }

  sorn_lib::analyzer::strategy::AppHandle app_;
};

// With no setup there is no store. Loading gives an empty map, and saving logs a failure while the
// command still answers null.
TEST_F(StrategyCommands, StartsWithProgAndNoStore) {
  LogCapture capture("info");
  EXPECT_EQ(text(run(cmd::get_parse_strategy(state_))), R"("prog")");
  EXPECT_EQ(text(run(cmd::load_saved_options(state_, "prog"))), "{}");
  EXPECT_EQ(set_options(R"({"udp_port":6010})"), "null");
  EXPECT_TRUE(logged(capture, "[Command] Failed to save options to storage: Storage not initialized"));
  // Applied although nothing could be stored.
  EXPECT_NE(options().find(R"("udp_port":6010)"), std::string::npos);

  // The prog made at start-up holds AppState's own cdp slot.
  auto manager = run(state_->strategy_manager->read());
  // The manager created at start-up shares AppState's cdp slot and the ws handler's result store,
  // compared by pointer.
  EXPECT_EQ(manager->cdp_manager(), state_->cdp_manager);
  EXPECT_EQ(manager->ws_result_store(), state_->ws_handler->result_store());
}

TEST_F(StrategyCommands, SetupOpensTheStoreAndHandsOverTheAppHandle) {
  LogCapture capture("info");
  open_store();
  // The whole log must be exactly these lines in this order, from opening the database to
  // injecting the handle.
  EXPECT_EQ(messages_starting(capture, ""), (std::vector<std::string>{
                                    "[Storage] Opening database at " + (dir_ / "data" / "opta.db").string(),
                                    "[Storage] Database initialized successfully",
                                    "[AppState] Option storage initialized",
                                    "[APP-SETUP] Storage initialized successfully",
                                    "[APP-SETUP] AppHandle injected into StrategyManager",
                                }));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "opta.db"));
  EXPECT_TRUE(run(state_->option_storage->read())->has_value());
  // After setup the manager holds the same sink pointer that open_store created.
  EXPECT_EQ(run(state_->strategy_manager->read())->app_handle(), app_);
}

TEST_F(StrategyCommands, SetupCarriesOnWithoutAStore) {
  LogCapture capture("info");
  // A regular file where the data directory should be makes directory creation fail, so storage
  // setup fails.
  std::ofstream(dir_ / "data") << "in the way";
  open_store();
  const auto lines = messages_starting(capture, "[APP-SETUP]");
  // Exactly two setup lines, the storage failure and the handle injection, which shows that setup
  // carries on past the failure.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[APP-SETUP] Failed to init storage: Failed to create data directory: ")) << lines[0];
  EXPECT_EQ(lines[1], "[APP-SETUP] AppHandle injected into StrategyManager");
  EXPECT_EQ(text(run(cmd::load_saved_options(state_, "evo"))), "{}");
  EXPECT_EQ(select("evo"), R"("evo")");
  // Selection still works without a store and falls back to defaults, which is 10 options for evo.
  EXPECT_TRUE(logged(capture, "[Command] Strategy 'evo' initialized with 10 options (from defaults)"));
}

TEST_F(StrategyCommands, SelectionAppliesSavedOptionsTypedBySchema) {
  open_store();
  LogCapture capture("info");
  // An unknown id builds prog, so the reply names prog while the log keeps the requested id.
  EXPECT_EQ(select("type-c"), R"("prog")");
  EXPECT_TRUE(logged(capture, "[Command] Strategy 'type-c' initialized with 10 options (from defaults)"));

  EXPECT_EQ(select("evo"), R"("evo")");
  EXPECT_TRUE(logged(capture, "[Command] Strategy 'evo' initialized with 10 options (from defaults)"));
  // Four options are saved for evo. Strings that read like a number or a boolean are stored as
  // given.
  EXPECT_EQ(set_options(R"({"udp_port":6002,"automation_cron":"123","udp_target_host":"true","udp_enabled":true})"),
            "null");

  EXPECT_EQ(select("type_b"), R"("type_b")");
  EXPECT_EQ(select("evo"), R"("evo")");
  // Switching away and back rebuilds evo, this time from the four saved options.
  EXPECT_TRUE(logged(capture, "[Command] Strategy 'evo' initialized with 4 options (from saved)"));
  // Text options stay text although they read as a number or a boolean;
  // options not stored keep the values the strategy was made with.
  EXPECT_EQ(options(),
            R"({"automation_concurrency":"skip_new","automation_cron":"123","automation_enabled":false,)"
            R"("automation_workflow":"","shoe_display_type":"bigRoad","udp_enabled":true,"udp_port":6002,)"
            R"("udp_target_host":"true","ws_broadcast_enabled":false,"ws_broadcast_port":9001})");

  // Reading the store without a schema types by the text alone.
  EXPECT_EQ(text(run(cmd::load_saved_options(state_, "evo"))),
            R"({"automation_cron":123,"udp_enabled":true,"udp_port":6002,"udp_target_host":true})");
}

// A list option is saved as JSON text and becomes a list again when type_c is selected.
// load_saved_options shows the saved text, and only the two options that were set are in the
// store.
TEST_F(StrategyCommands, StoredListsComeBackAsLists) {
  open_store();
  EXPECT_EQ(select("type_c"), R"("type_c")");
  EXPECT_EQ(set_options(R"({"ws_patterns":["a b","c"],"match_mode":"regex"})"), "null");
  EXPECT_EQ(select("prog"), R"("prog")");
  EXPECT_EQ(select("type_c"), R"("type_c")");
  EXPECT_EQ(options(),
            R"({"case_sensitive":false,"http_target_fields":["data","id","result","status","type"],)"
            R"("match_mode":"regex","ws_patterns":["a b","c"]})");
  EXPECT_EQ(text(run(cmd::load_saved_options(state_, "type_c"))),
            R"({"match_mode":"regex","ws_patterns":"[\"a b\",\"c\"]"})");
}

TEST_F(StrategyCommands, OneFailedOptionStoresNoneOfTheCall) {
  open_store();
  EXPECT_EQ(select("evo"), R"("evo")");
  EXPECT_EQ(set_options(R"({"udp_port":6002})"), "null");
  // The trigger aborts any insert of the key 'bad', so the second save fails part-way through.
  exec_on_store(
      "CREATE TRIGGER refuse BEFORE INSERT ON strategy_options WHEN NEW.option_key = 'bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  LogCapture capture("info");
  // udp_port comes before bad in the call, yet the stored value stays 6002, so the save of the
  // whole call is undone and not only the failing key.
  EXPECT_EQ(set_options(R"({"udp_port":6003,"bad":1,"udp_enabled":true})"), "null");
  EXPECT_TRUE(logged(capture, "[Command] Failed to save options to storage: Failed to save option: refused"));
  EXPECT_EQ(text(run(cmd::load_saved_options(state_, "evo"))), R"({"udp_port":6002})");
  // The live strategy has them all the same.
  EXPECT_NE(options().find(R"("udp_port":6003)"), std::string::npos);
}

TEST_F(StrategyCommands, FilterListCommandsNeedTypeC) {
  // Both list commands refuse with this exact message while prog is active.
  const std::string refused = "error: Type-C 전략에서만 사용 가능합니다.";
  EXPECT_EQ(text(run(cmd::set_ws_filter_patterns(state_, {"x"}))), refused);
  EXPECT_EQ(text(run(cmd::set_http_filter_fields(state_, {"x"}))), refused);
  // The refusals leave prog's options without a ws_patterns key.
  EXPECT_EQ(options().find("ws_patterns"), std::string::npos);

  EXPECT_EQ(select("type_c"), R"("type_c")");
  EXPECT_EQ(set_options(R"({"case_sensitive":true})"), "null");
  EXPECT_EQ(text(run(cmd::set_http_filter_fields(state_, {}))), "null");
  // An empty field list is accepted, and patterns are kept in the order given, duplicates
  // included.
  EXPECT_EQ(text(run(cmd::set_ws_filter_patterns(state_, {"b", "a", "b"}))), "null");
  EXPECT_EQ(options(),
            R"({"case_sensitive":true,"http_target_fields":[],"match_mode":"contains","ws_patterns":["b","a","b"]})");
}

TEST_F(StrategyCommands, DescribeAndRunTheActiveStrategy) {
  LogCapture capture("info");
  // prog's command list is checked only by its first entry, 26 characters including the opening
  // bracket and the trailing comma.
  EXPECT_EQ(text(run(cmd::get_strategy_commands(state_))).substr(0, 26), R"(["remove_inactive_tables",)");
  EXPECT_EQ(select("type_b"), R"("type_b")");
  EXPECT_EQ(text(run(cmd::get_strategy_commands(state_))), R"(["get_config"])");
  EXPECT_TRUE(text(run(cmd::get_current_strategy_definition(state_))).starts_with(R"({"id":"type_b","name":)"));

  EXPECT_EQ(text(run(cmd::execute_strategy_command(state_, "get_config", std::nullopt))),
            R"({"include_raw":false,"max_depth":3,"preview_length":100,"success":true,"ws_type_filter":"all"})");
  // The log line shows a missing params value as null.
  EXPECT_TRUE(logged(capture, "[Command] execute_strategy_command: strategy='type_b', command='get_config', params=null"));
  EXPECT_TRUE(logged(capture, "[Command] Command 'get_config' executed successfully"));

  // The params object is built with b before a, but the log below shows a first.
  EXPECT_EQ(text(run(cmd::execute_strategy_command(state_, "clear_statistic", boost::json::object{{"b", 1}, {"a", 2}}))),
            "error: Strategy 'type_b' does not support command 'clear_statistic'");
  EXPECT_TRUE(logged(capture, 
      R"([Command] execute_strategy_command: strategy='type_b', command='clear_statistic', params={"a":2,"b":1})"));
  // An unsupported command logs the call but no success line.
  EXPECT_FALSE(logged(capture, "[Command] Command 'clear_statistic' executed successfully"));

  const auto definitions = cmd::get_strategy_definitions();
  ASSERT_TRUE(definitions.ok());
  // Four definitions, with type_c at the last index.
  ASSERT_EQ(definitions->as_array().size(), 4u);
  EXPECT_EQ(definitions->as_array()[3].as_object().at("id"), "type_c");
}

}  // namespace
