// The page send script's literals: what reaches the page must be the exact
// request id and message once the script's string literals are read back.
#include "sorn/src/analyzer/websocket/send_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sorn_lib::analyzer::websocket::build_send_script;
using sorn_lib::analyzer::websocket::escape_js_string;

TEST(SendScript, EscapesTheFiveCharactersThatWouldEndOrBreakALiteral) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain", "plain"},
      {R"(a\b)", R"(a\\b)"},
      {"it's", R"(it\'s)"},
      {"a\nb\rc\td", R"(a\nb\rc\td)"},
      {R"(\')", R"(\\\')"},  // the backslash first, so the quote's escape is not doubled
      {R"(say "hi")", R"(say "hi")"},
      {"\xEC\x95\x88 \x01", "\xEC\x95\x88 \x01"},
      {"", ""},
  };
  for (const auto& [raw, escaped] : cases) EXPECT_EQ(escape_js_string(raw), escaped) << raw;
}

TEST(SendScript, PutsBothValuesEscapedIntoAnImmediatelyCalledFunction) {
  const std::string script = build_send_script("12.3'x", "{\"a\":'b'}\n");
  EXPECT_TRUE(script.starts_with("(function() {\n    const requestId = '12.3\\'x';\n"
                                 "    const message = '{\"a\":\\'b\\'}\\n';\n"))
      << script;
  EXPECT_TRUE(script.ends_with("})()"));
}

}  // namespace
