// The commands as the page reaches them: registered names, argument keys and
// the shell's argument errors.
#include "sorn/src/presentation/commands/strategy_command_table.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "strategy/app_fixture.hpp"

#include <future>

namespace {

class StrategyCommandTable : public sorn_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    sorn_lib::presentation::commands::register_strategy_commands(router_, state_);
  }

  // Invokes and waits (bounded) for the answer.
  std::string call(std::string_view name, std::string_view args) { return sorn_test::call_command(router_, name, args); }

  sorn::shell::CommandRouter router_{runtime_.executor()};
};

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
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.args), c.answer) << c.name << " " << c.args;

  EXPECT_TRUE(call("get_current_strategy_definition", "{}").starts_with(R"({"id":"type_c",)"));
  EXPECT_TRUE(call("get_strategy_definitions", "{}").starts_with(R"([{"id":"prog",)"));
}

}  // namespace
