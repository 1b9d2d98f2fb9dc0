/*
 * Checks the JSON that option and strategy definitions produce. Each OptionDefinition form goes
 * through to_json and to_text_in_order and is compared with an exact string, so both key order and
 * number formatting are part of what is tested. StrategyDefinition::to_text is checked for a
 * definition with no options. The list from list_strategy_definitions is checked for its order,
 * for the ten keys shared by the two game strategies, and for sample option schemas reached
 * through find_option.
 */
#include "sorn/src/analyzer/strategy/definition.hpp"
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include "common/json/writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace sorn_lib::analyzer::strategy;

// Keys are written in the object's own insertion order, so the expected strings pin down the order
// in which to_json adds each field.
std::string text_of(const boost::json::object& object) { return sorn::json::to_text_in_order(object); }

TEST(DefinitionJson, OptionFormsKeepDeclaredOrder) {
  // Taken together, the cases show four rules. hint is left out when unset. An unset number bound
  // is left out, while an infinite one is written as null. Range bounds come out as doubles (1
  // becomes 1.0). A default keeps its own JSON type (3 stays 3).
  struct Case {
    OptionDefinition option;
    std::string json;
  } cases[] = {
      {OptionDefinition("k", "L", OptionType::text()),
       R"({"key":"k","label":"L","option_type":{"type":"text"},"default":null,"required":false,"visible":true})"},
      // Fields set in another order are still written in declared order;
      // an object default is a free map and comes out sorted.
      {OptionDefinition("k", "L", OptionType::number(std::nullopt, 65535.0))
           .as_required()
           .with_hint("h")
           .with_default(boost::json::object{{"z", 1}, {"a", 2}}),
       R"({"key":"k","label":"L","option_type":{"type":"number","max":65535.0},"default":{"a":2,"z":1},"hint":"h","required":true,"visible":true})"},
      {OptionDefinition("k", "L", OptionType::number(1024.0, std::numeric_limits<double>::infinity())),
       R"({"key":"k","label":"L","option_type":{"type":"number","min":1024.0,"max":null},"default":null,"required":false,"visible":true})"},
      {OptionDefinition("k", "L", OptionType::select({})),
       R"({"key":"k","label":"L","option_type":{"type":"select","choices":[]},"default":null,"required":false,"visible":true})"},
      {OptionDefinition("k", "L", OptionType::select({{"bigRoad", "Big Road"}})).with_default("bigRoad"),
       R"({"key":"k","label":"L","option_type":{"type":"select","choices":[{"value":"bigRoad","label":"Big Road"}]},"default":"bigRoad","required":false,"visible":true})"},
      {OptionDefinition("k", "L", OptionType::range(1, 10, 0.5)).with_default(3),
       R"({"key":"k","label":"L","option_type":{"type":"range","min":1.0,"max":10.0,"step":0.5},"default":3,"required":false,"visible":true})"},
      {OptionDefinition("k", "L", OptionType::tag_list()).with_default(boost::json::array{"a"}),
       R"({"key":"k","label":"L","option_type":{"type":"tag_list"},"default":["a"],"required":false,"visible":true})"},
      {OptionDefinition("k", "L", OptionType::boolean()).with_default(false),
       R"({"key":"k","label":"L","option_type":{"type":"boolean"},"default":false,"required":false,"visible":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.option.to_json()), c.json);
}

TEST(DefinitionJson, DefinitionWithoutOptions) {
  // Only id and name are given: description and http_behavior come out as empty strings and
  // options as an empty array, while ws_behavior is written as set.
  StrategyDefinition def("x", "X");
  def.ws_behavior = std::string("w");
  EXPECT_EQ(def.to_text(), R"({"id":"x","name":"X","description":"","http_behavior":"","ws_behavior":"w","options":[]})");
}

TEST(DefinitionJson, ListHoldsTheFourStrategiesWithTheirSchemas) {
  const auto definitions = list_strategy_definitions();
  // ASSERT rather than EXPECT, since the indexing below would read past the end if fewer than four
  // came back.
  ASSERT_EQ(definitions.size(), 4u);
  EXPECT_EQ(definitions[0].id, "prog");
  EXPECT_EQ(definitions[1].id, "evo");
  EXPECT_EQ(definitions[2].id, "type_b");
  EXPECT_EQ(definitions[3].id, "type_c");

  // prog and evo must declare exactly these keys in this order; whole vectors are compared, so an
  // extra, missing or reordered option fails.
  const std::vector<std::string> game_keys{"shoe_display_type",  "udp_enabled",       "udp_port",
                                           "udp_target_host",    "ws_broadcast_enabled", "ws_broadcast_port",
                                           "automation_enabled", "automation_cron",   "automation_workflow",
                                           "automation_concurrency"};
  // The braced list holds copies of both definitions; def.id is streamed so a failure names the
  // strategy.
  for (const auto& def : {definitions[0], definitions[1]}) {
    std::vector<std::string> keys;
    for (const auto& option : def.options) keys.push_back(option.key);
    EXPECT_EQ(keys, game_keys) << def.id;
  }

  const auto& evo = definitions[1];
  EXPECT_EQ(evo.name, "Evolution Game 전략");
  // udp_port has both bounds set: min and max are written as doubles, while the default 6001 stays
  // an integer.
  EXPECT_EQ(text_of(evo.find_option("udp_port")->to_json()),
            R"({"key":"udp_port","label":"UDP 포트","option_type":{"type":"number","min":1024.0,"max":65535.0},)"
            R"x("default":6001,"hint":"UDP 전송 대상 포트 (기본값: 6001)","required":false,"visible":true})x");
  EXPECT_EQ(evo.find_option("ws_broadcast_enabled")->default_value, boost::json::value(true));
  EXPECT_EQ(*evo.find_option("automation_workflow")->hint, R"(실행할 워크플로우 JSON. 예: {"flows": [...]})");
  // Only the number of choices of this select is checked, not their values or labels.
  EXPECT_EQ(evo.find_option("automation_concurrency")->option_type.choices.size(), 4u);

  EXPECT_EQ(definitions[0].name, "Progmatic Game 전략");
  EXPECT_EQ(definitions[0].description, "Progmatic 신호 추출/수집.");

  const auto& type_b = definitions[2];
  // For type_b only the option_type part is compared, so label, default and hint of these options
  // may change without failing here.
  EXPECT_EQ(sorn::json::to_text_in_order(type_b.find_option("max_depth")->option_type.to_json()),
            R"({"type":"range","min":1.0,"max":10.0,"step":1.0})");
  EXPECT_EQ(sorn::json::to_text_in_order(type_b.find_option("preview_length")->option_type.to_json()),
            R"({"type":"number","min":10.0,"max":1000.0})");

  const auto& type_c = definitions[3];
  // required is checked both ways: http_target_fields must be filled in, while case_sensitive may
  // be left unset.
  EXPECT_TRUE(type_c.find_option("http_target_fields")->required);
  // The default array must hold these four strings in this order.
  EXPECT_EQ(sorn::json::to_text(type_c.find_option("ws_patterns")->default_value),
            R"(["ping","pong","update","message"])");
  EXPECT_FALSE(type_c.find_option("case_sensitive")->required);
}

}  // namespace
