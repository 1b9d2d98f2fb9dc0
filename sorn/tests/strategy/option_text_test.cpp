/*
 * Tests the conversions between option values and their stored text. option_value_to_text writes a
 * value as text. option_text_to_value types a text back by its form alone.
 * option_text_to_schema_value types it by the option's schema entry. Every test runs under a
 * locale whose decimal mark is a comma, so number reading or writing that follows the process
 * locale would give wrong results here.
 */
#include "sorn/src/presentation/commands/option_text.hpp"

#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using namespace sorn_lib::presentation::commands;
using sorn_lib::analyzer::strategy::create_strategy;

// The window program runs under the user's locale; numbers must read and
// write the same under one whose decimal mark is a comma.
class OptionText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as a string copy because the text setlocale returns may be overwritten by the next
    // call.
    saved_ = std::setlocale(LC_ALL, nullptr);
    // ASSERT stops the test when the locale is missing, rather than letting it pass under the
    // default locale without checking anything.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing (scripts/deps makes it)";
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(OptionText, ValuesBecomeTheirStoredText) {
  // Strings lose their quotes and escapes. Arrays and objects stay JSON, with object keys sorted.
  // A double keeps its fraction, so 1.0 is not written as 1.
  struct Case {
    std::string json, text;
  } cases[] = {
      {"true", "true"},       {R"("abc")", "abc"},       {R"("say \"hi\"")", R"(say "hi")"},
      {"6002", "6002"},       {"-7", "-7"},              {"0.5", "0.5"},
      {"1.0", "1.0"},         {"null", "null"},          {R"([1,"a"])", R"([1,"a"])"},
      {R"({"b":1,"a":[]})", R"({"a":[],"b":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(option_value_to_text(*sorn::json::parse_value(c.json)), c.text) << c.json;
}

TEST_F(OptionText, StoredTextsAreTypedBackWithoutASchema) {
  // Only exact lowercase true and false become booleans. Numbers may carry a sign, leading zeros
  // or an exponent. Text that is not a finite number stays a string: nan, Infinity, 1e400 (too big
  // for a double), a comma mark, a leading space, hex or a second point. Underflow becomes zero
  // and keeps its sign.
  struct Case {
    std::string text, json;
  } cases[] = {
      {"true", "true"},           {"false", "false"},         {"True", R"("True")"},
      {" true", R"(" true")"},    {"123", "123"},             {"+5", "5"},
      {"007", "7"},               {"-0", "0"},                {"1e3", "1000.0"},
      {".5", "0.5"},              {"5.", "5.0"},              {"-2.5E-1", "-0.25"},
      {"nan", R"("nan")"},        {"-Infinity", R"("-Infinity")"},
      {"1e400", R"("1e400")"},    {"1e-400", "0.0"},          {"-0.0001e-320", "-0.0"},
      {"0.5", "0.5"},             {"0,5", R"("0,5")"},
      {"", R"("")"},              {"+", R"("+")"},            {"-", R"("-")"},
      {"1e", R"("1e")"},          {"1.2.3", R"("1.2.3")"},    {" 1", R"(" 1")"},
      {"0x10", R"("0x10")"},      {R"(["a"])", R"("[\"a\"]")"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(sorn::json::to_text(option_text_to_value(c.text)), c.json) << c.text;
  // Beyond i64: a floating-point number.
  const auto big = option_text_to_value("12345678901234567890");
  ASSERT_TRUE(big.is_double());
  EXPECT_DOUBLE_EQ(big.as_double(), 12345678901234567890.0);
}

// Selection types stored texts by the strategy's schema: this reverses the
// schema-free rules where they would change an option's type (a text option
// "123" stays text, a stored list comes back a list).
TEST_F(OptionText, StoredTextsAreTypedByTheSchema) {
  const auto evo = create_strategy("evo")->definition();
  const auto type_c = create_strategy("type_c")->definition();
  struct Case {
    // A reference into evo or type_c, which outlive the cases array.
    const sorn_lib::analyzer::strategy::StrategyDefinition& schema;
    std::string key, text, json;
  } cases[] = {
      {evo, "automation_cron", "123", R"("123")"},
      {evo, "udp_target_host", "true", R"("true")"},
      {evo, "shoe_display_type", "1e3", R"("1e3")"},
      {evo, "udp_port", "6002", "6002"},
      {evo, "udp_port", "abc", R"("abc")"},
      {evo, "udp_enabled", "false", "false"},
      {evo, "udp_enabled", "yes", R"("yes")"},
      {evo, "not_in_schema", "123", "123"},
      {type_c, "ws_patterns", R"(["ping","x y"])", R"(["ping","x y"])"},
      {type_c, "ws_patterns", R"({"a":1})", R"("{\"a\":1}")"},
      {type_c, "http_target_fields", "id", R"("id")"},
      {type_c, "case_sensitive", "true", "true"},
  };
  // A text that does not fit the option's type ("abc" for udp_port, "yes" for udp_enabled, an
  // object for ws_patterns) is kept as a string, not rejected. For not_in_schema the result equals
  // the schema-free rule's.
  for (const auto& c : cases)
    EXPECT_EQ(sorn::json::to_text(option_text_to_schema_value(c.text, c.schema.find_option(c.key))), c.json)
        << c.key << " " << c.text;
}

}  // namespace
