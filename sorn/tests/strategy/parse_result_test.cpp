/*
 * Checks the text form of StrategyParseResult. Fields come in declared order, and details keys are
 * sorted at every depth. A generated timestamp is in UTC, with zero, three, six or nine fraction
 * digits.
 */
#include "sorn/src/analyzer/strategy/parse_result.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

using sorn_lib::analyzer::strategy::StrategyParseResult;

TEST(ParseResult, JsonFormKeepsDeclaredOrderAndSortsDetails) {
  auto result = StrategyParseResult::http("type_b", "https://h/a", 42, boost::json::object{{"z", 1}, {"a", {{"y", 1}, {"b", 2}}}});
  result.timestamp = "2025-01-31T08:05:09.120+00:00";
  EXPECT_EQ(result.to_text(),
            R"({"parser_type":"http","strategy_type":"type_b","url":"https://h/a","content_length":42,)"
            R"("timestamp":"2025-01-31T08:05:09.120+00:00","details":{"a":{"b":2,"y":1},"z":1}})");

  auto frame = StrategyParseResult::ws("evo", "wss://h/", 0, nullptr);
  EXPECT_TRUE(std::regex_match(frame.timestamp,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << frame.timestamp;
  // Null details are written as null, not left out.
  EXPECT_TRUE(frame.to_text().ends_with(R"(,"details":null})"));
  EXPECT_TRUE(frame.to_text().starts_with(R"({"parser_type":"ws",)"));
}

}  // namespace
