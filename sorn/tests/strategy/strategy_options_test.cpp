/*
 * Checks how strategies built by the factory handle options: the values they start with,
 * validation key by key, the broadcast hooks of GameOptions, and the type_b and type_c analyser
 * options and commands. option_after builds a fresh strategy, applies one JSON map and reads back
 * one key, so each case starts from the strategy's starting values. Expected values are compared
 * as JSON text.
 */
#include "sorn/src/analyzer/strategy/game_options.hpp"
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "strategy/log_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::analyzer::strategy;

boost::json::object json_object(std::string_view text) { return sorn::json::parse_value(text)->as_object(); }

boost::json::value option_after(std::string_view id, std::string_view applied, std::string_view key) {
  auto strategy = create_strategy(id);
  strategy->set_options(json_object(applied));
  return strategy->get_options().at(key);
}

TEST(GameOptions, FreshValuesDifferFromTheAdvertisedDefault) {
  EXPECT_EQ(create_strategy("evo")->get_options().at("ws_broadcast_enabled"), boost::json::value(false));
  // evo and prog start with different broadcast settings. evo reports ten options, with port 6001
  // and skip_new concurrency.
  EXPECT_EQ(create_strategy("prog")->get_options().at("ws_broadcast_enabled"), boost::json::value(true));
  const auto evo = create_strategy("evo")->get_options();
  EXPECT_EQ(evo.size(), 10u);
  EXPECT_EQ(evo.at("udp_port"), boost::json::value(6001));
  EXPECT_EQ(evo.at("automation_concurrency"), boost::json::value("skip_new"));
}

// A rejected value leaves the previous one, here the 6001 start value. Fractions are truncated,
// while negatives, ports above 65535 or below 1024, strings and 1e300 are refused. Enumerated
// strings must match exactly, booleans must be real booleans, and the target host takes any
// string.
TEST(GameOptions, ValuesAreValidatedPerKey) {
  struct Case {
    std::string applied;
    std::string key;
    std::string expected;  // JSON text of the value afterwards
  } cases[] = {
      {R"({"udp_port":6001.9})", "udp_port", "6001"},
      {R"({"udp_port":6002})", "udp_port", "6002"},
      {R"({"udp_port":-5})", "udp_port", "6001"},
      {R"({"udp_port":70000})", "udp_port", "6001"},
      {R"({"udp_port":1023})", "udp_port", "6001"},
      {R"({"udp_port":"6002"})", "udp_port", "6001"},
      {R"({"udp_port":1e300})", "udp_port", "6001"},
      {R"({"ws_broadcast_port":65535})", "ws_broadcast_port", "65535"},
      {R"({"shoe_display_type":"BigRoad"})", "shoe_display_type", R"("bigRoad")"},
      {R"({"shoe_display_type":"beadPlate"})", "shoe_display_type", R"("beadPlate")"},
      {R"({"automation_concurrency":"skip"})", "automation_concurrency", R"("skip")"},
      {R"({"automation_concurrency":"later"})", "automation_concurrency", R"("skip_new")"},
      {R"({"udp_enabled":"true"})", "udp_enabled", "false"},
      {R"({"udp_target_host":"not a host"})", "udp_target_host", R"("not a host")"},
  };
  for (const auto& c : cases) {
    // evo and prog must validate every case the same way.
    for (std::string id : {"evo", "prog"})
      EXPECT_EQ(sorn::json::to_text(option_after(id, c.applied, c.key)), c.expected) << id << " " << c.applied;
  }
}

TEST(GameOptions, BroadcastHooksRunInKeyOrder) {
  sorn_test::LogCapture capture("info");
  GameOptions options;
  std::vector<std::string> calls;
  // The first hook receives the enabled flag, the second the new port.
  GameOptions::Hooks hooks{[&](bool on) { calls.push_back(on ? "enabled" : "disabled"); },
                           [&](std::uint16_t port) { calls.push_back("port " + std::to_string(port)); }};

  // The map lists the port first, yet enabled runs first, so hooks follow sorted key order.
  options.apply(json_object(R"({"ws_broadcast_port":8080,"ws_broadcast_enabled":true})"), "[Evo]", "t", hooks);
  EXPECT_EQ(calls, (std::vector<std::string>{"enabled", "port 8080"}));
  EXPECT_EQ(messages_starting(capture, ""), (std::vector<std::string>{"[Evo] WebSocket broadcast enabled: true",
                                                          "[Evo] WebSocket broadcast port updated to: 8080"}));

  // The same port again: logged, no restart.
  calls.clear();
  options.apply(json_object(R"({"ws_broadcast_port":8080})"), "[Evo]", "t", hooks);
  EXPECT_TRUE(calls.empty());

  // An empty map changes nothing and logs nothing.
  const auto before = capture.lines().size();
  options.apply({}, "[Evo]", "t", hooks);
  EXPECT_EQ(capture.lines().size(), before);
}

TEST(AnalyserOptions, TypeBCountsAndTypeCLists) {
  struct Case {
    std::string id, applied, key, expected;
  } cases[] = {
      {"type_b", R"({"max_depth":-2})", "max_depth", "0"},
      {"type_b", R"({"max_depth":2.9})", "max_depth", "2"},
      {"type_b", R"({"max_depth":4294967297})", "max_depth", "1"},
      {"type_b", R"({"preview_length":"50"})", "preview_length", "100"},
      {"type_b", R"({"ws_type_filter":"anything"})", "ws_type_filter", R"("anything")"},
      {"type_c", R"({"http_target_fields":["id",1,"id",""]})", "http_target_fields", R"(["","id"])"},
      {"type_c", R"({"http_target_fields":[]})", "http_target_fields", "[]"},
      {"type_c", R"({"ws_patterns":"ping"})", "ws_patterns", R"(["ping","pong","update","message"])"},
      {"type_c", R"({"ws_patterns":["a","","a",2]})", "ws_patterns", R"(["a","","a"])"},
      {"type_c", R"({"case_sensitive":"true"})", "case_sensitive", "false"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sorn::json::to_text(option_after(c.id, c.applied, c.key)), c.expected) << c.id << " " << c.applied;
}

TEST(AnalyserOptions, OnlyGetConfigIsSupported) {
  auto type_b = create_strategy("type_b");
  // type_b's get_config reply holds its four options plus success, with sorted keys.
  EXPECT_EQ(sorn::json::to_text(*type_b->execute_command("get_config", nullptr)),
            R"({"include_raw":false,"max_depth":3,"preview_length":100,"success":true,"ws_type_filter":"all"})");
  auto refused = create_strategy("type_c")->execute_command("get_tables_snapshot", nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Strategy 'type_c' does not support command 'get_tables_snapshot'");
  // evo supports nine commands.
  EXPECT_EQ(create_strategy("evo")->supported_commands().size(), 9u);
}

}  // namespace
