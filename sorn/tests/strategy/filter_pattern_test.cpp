/*
 * Tests URL matching by FilterPattern in its three modes, the first-match search over a filter
 * list and the line it logs, and the filter lists each strategy from create_strategy carries.
 * Every single-filter case is run through both matches_http and matches_ws, which must agree.
 * match_first_filter takes a FilterKind and a log tag, and the tag shows up in its log line.
 */
#include "sorn/src/analyzer/strategy/filter_pattern.hpp"
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"

#include "strategy/log_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sorn_lib::analyzer::strategy;

TEST(FilterPattern, UrlTests) {
  // An empty pattern matches any URL in every mode, even exact. contains is case-sensitive. An
  // unanchored regex matches anywhere in the URL. A regex that fails to compile matches nothing
  // instead of raising an error.
  struct Case {
    std::string pattern;
    MatchMode mode;
    std::string url;
    bool matches;
  } cases[] = {
      {"", MatchMode::contains, "", true},
      {"", MatchMode::regex, "", true},
      {"", MatchMode::exact, "https://x/any", true},
      {"multiwidget", MatchMode::contains, "wss://h/MultiWidget/", false},
      {"multiwidget", MatchMode::contains, "wss://h/multiwidget/", true},
      {"(/game/multiwidget/)", MatchMode::regex, "wss://h/game/multiwidget/?t=1&x=/game/", true},
      {"(/game/multiwidget/)", MatchMode::regex, "wss://h/game/multi/", false},
      {"^wss://h/$", MatchMode::regex, "wss://h/", true},
      {"^wss://h/$", MatchMode::regex, "xwss://h/", false},
      {"(/game", MatchMode::regex, "wss://h/game", false},       // does not compile
      {"(a)\\1", MatchMode::regex, "aa", false},                 // back-reference: not RE2
      {"(/game\\\\?|JSESSIONID=|multiTable=true)", MatchMode::regex, "wss://h/game/ws", true},
      {"(/game\\\\?|JSESSIONID=|multiTable=true)", MatchMode::regex, "wss://h/x?multiTable=true", true},
      {"(/game\\\\?|JSESSIONID=|multiTable=true)", MatchMode::regex, "wss://h/lobby", false},
      {"https://h/a", MatchMode::exact, "https://h/a", true},
      {"https://h/a", MatchMode::exact, "https://h/a?", false},
  };
  for (const auto& c : cases) {
    const auto filter = FilterPattern("f", c.pattern).with_mode(c.mode);
    EXPECT_EQ(filter.matches_http(c.url), c.matches) << c.pattern << " / " << c.url;
    EXPECT_EQ(filter.matches_ws(c.url), c.matches) << c.pattern << " / " << c.url;
  }
}

TEST(FilterPattern, FirstMatchWinsAndBrokenPatternsAreSkipped) {
  sorn_test::LogCapture capture;
  // Broken regexes at both ends show that a pattern which fails to compile is passed over and the
  // search goes on to later filters.
  const std::vector<FilterPattern> filters{FilterPattern("broken", "(x").with_mode(MatchMode::regex),
                                           FilterPattern("first", "game"), FilterPattern("second", "/game/"),
                                           FilterPattern("broken2", "(x").with_mode(MatchMode::regex)};
  auto matched = match_first_filter(filters, "wss://h/game/", FilterKind::ws, "t", "[T]");
  ASSERT_TRUE(matched);
  // first wins although second also matches, so list order decides.
  EXPECT_EQ(*matched, (FilterMatch{"first", "game"}));
  // One message in all is captured: the match line, using the given tag, with none from the broken
  // patterns.
  EXPECT_EQ(messages_starting(capture, ""), std::vector<std::string>{"[T] WS filter matched: first for URL: wss://h/game/"});

  // No match and an empty list both give an empty result.
  EXPECT_FALSE(match_first_filter(filters, "https://other/", FilterKind::http, "t", "[T]"));
  EXPECT_FALSE(match_first_filter({}, "https://other/", FilterKind::http, "t", "[T]"));
}

TEST(FilterPattern, StrategyFilterLists) {
  sorn_test::LogCapture capture;
  auto prog = create_strategy("prog");
  // A URL holding both the balance path and userId= is a balance URL.
  auto http = prog->match_http_filter("https://h/api/wallet/balance?userId=7");
  ASSERT_TRUE(http);
  EXPECT_EQ(http->name, "balance");
  EXPECT_TRUE(logged(capture, "[Prog] HTTP filter matched: balance for URL: https://h/api/wallet/balance?userId=7"));
  // JSESSIONID= selects prog's multitable WS filter.
  EXPECT_EQ(prog->match_ws_filter("wss://h/game?JSESSIONID=1")->name, "multitable");

  auto evo = create_strategy("evo");
  // evo has no HTTP filter for this balance URL.
  EXPECT_FALSE(evo->match_http_filter("https://h/api/wallet/balance"));
  // The match carries the pattern text as well as the filter name.
  EXPECT_EQ(evo->match_ws_filter("wss://h/game/multiwidget/?a=1")->pattern, "(/game/multiwidget/)");
  EXPECT_TRUE(logged(capture, "[Evo] WS filter matched: multitable for URL: wss://h/game/multiwidget/?a=1"));

  // These catch-all filters match even an empty URL or a bare "x".
  EXPECT_EQ(create_strategy("type_b")->match_ws_filter("")->name, "all_ws");
  EXPECT_EQ(create_strategy("type_c")->match_http_filter("x")->name, "custom_http");
}

}  // namespace
