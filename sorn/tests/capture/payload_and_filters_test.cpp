/*
 * Tests the capture's standalone helpers on fixed inputs. decode_ws_payload replaces a payload
 * only when the whole text is base64 gzip that inflates to valid UTF-8 within a size cap;
 * otherwise the input comes back unchanged. The WebSocket URL filter is checked both with its
 * default and with compiled URL and message patterns. The HTTP static-asset filter and the
 * JavaScript string escaper are table-checked. Packed payloads come from
 * FakeGameSite::gzip_base64.
 */
#include "fixtures/fake_game_site.hpp"
#include "sorn/src/analyzer/http/static_asset_filter.hpp"
#include "sorn/src/analyzer/websocket/payload_decode.hpp"
#include "sorn/src/analyzer/websocket/url_filter.hpp"
#include "sorn/src/cdp/ws_finalize.hpp"

#include <gtest/gtest.h>

namespace {

namespace ws = sorn_lib::analyzer::websocket;
using sorn_test::FakeGameSite;

TEST(DecodeWsPayload, UnpacksOnlyCompleteGzipOfUtf8Text) {
  const std::string packed = FakeGameSite::gzip_base64(R"({"type":"packed"})");
  // Pins the helper's prefix, so the lower-case variant below differs from it in that first letter
  // only.
  ASSERT_TRUE(packed.starts_with("H4sI"));
  EXPECT_EQ(ws::decode_ws_payload(packed), R"({"type":"packed"})");
  // U+0000 is valid UTF-8.
  const std::string with_nul("a\0b", 3);
  EXPECT_EQ(ws::decode_ws_payload(FakeGameSite::gzip_base64(with_nul)), with_nul);

  const std::string not_utf8 = FakeGameSite::gzip_base64("\xff\xfe");
  const std::string lower_case = "h" + packed.substr(1);
  const std::string truncated = FakeGameSite::gzip_base64(std::string(2000, 'x')).substr(0, 40);
  // With padding the text is cut at the first '='; without any, the last character is dropped.
  const std::string unpadded = packed.substr(0, packed.find('=') == std::string::npos ? packed.size() - 1 : packed.find('='));
  // Each input comes back as given: the bare prefix, plain or empty text, gzip of invalid UTF-8, a
  // wrong-case prefix, a 40-character piece of a longer stream, unpadded base64, a trailing
  // newline and non-base64 characters.
  for (const std::string& unchanged : {std::string("H4sI"), std::string("plain text"), std::string(""), not_utf8,
                                       lower_case, truncated, unpadded, packed + "\n", std::string("H4sI!!!!")})
    EXPECT_EQ(ws::decode_ws_payload(unchanged), unchanged) << unchanged;
}

// The cap is the second argument and is inclusive: 4096 inflated bytes are refused at 4095 and
// accepted at 4096.
TEST(DecodeWsPayload, PassesOnAPayloadThatInflatesPastTheCap) {
  const std::string packed = FakeGameSite::gzip_base64(std::string(4096, 'a'));
  EXPECT_EQ(ws::decode_ws_payload(packed, 4095), packed);
  EXPECT_EQ(ws::decode_ws_payload(packed, 4096), std::string(4096, 'a'));
}

TEST(UrlFilter, DefaultFollowsLowerCaseWebSocketSchemesAndDropsBlankMessages) {
  const auto filter = ws::new_url_filter();
  for (const char* url : {"ws://h/game", "wss://h/game?x=1"}) EXPECT_TRUE(filter.url_matches_any(url)) << url;
  for (const char* url : {"WSS://h/game", "http://h/ws", "xws://h", ""}) EXPECT_FALSE(filter.url_matches_any(url)) << url;

  // Blank is Unicode white space: U+000B and U+0085 included, U+0000 and
  // U+200B (a format character) not.
  for (const char* message : {"", "   ", "\t\r\n", "\xE2\x80\x83", "\v", "\xC2\x85", "\xE3\x80\x80 \xC2\xA0"})
    EXPECT_FALSE(filter.check_ws_message_filter(message)) << message;
  // A lone NUL and U+200B count as content, so these messages are kept.
  for (std::string message : {std::string("x"), std::string(" {} "), std::string(1, '\0'), std::string("\xE2\x80\x8B")})
    EXPECT_TRUE(filter.check_ws_message_filter(message)) << message;
}

TEST(UrlFilter, MessagePatternsDropMatchesAndBadPatternsNameTheirKind) {
  // The first list holds URL patterns and the second message patterns. A message matching any
  // message pattern is dropped (false). "ping" matches anywhere, while the anchored ^heartbeat$
  // lets " heartbeat" through. The URL pattern is searched anywhere, even in an http URL.
  auto filter = ws::compile_url_patterns({{"/game"}, {"ping", "^heartbeat$"}});
  ASSERT_TRUE(filter.ok()) << filter.error();
  EXPECT_FALSE(filter->check_ws_message_filter("a ping b"));
  EXPECT_FALSE(filter->check_ws_message_filter("heartbeat"));
  EXPECT_TRUE(filter->check_ws_message_filter(" heartbeat"));
  EXPECT_TRUE(filter->url_matches_any("http://x/game"));

  // The error prefix names which list held the bad regex.
  auto bad_url = ws::compile_url_patterns({{"("}, {}});
  ASSERT_FALSE(bad_url.ok());
  EXPECT_TRUE(bad_url.error().starts_with("Invalid regex pattern: ")) << bad_url.error();
  auto bad_message = ws::compile_url_patterns({{"ok"}, {"[z-a]"}});
  ASSERT_FALSE(bad_message.ok());
  EXPECT_TRUE(bad_message.error().starts_with("Invalid message pattern: ")) << bad_message.error();
}

TEST(StaticAssetFilter, IgnoresInternalSchemesAndAssetsEndingTheUrl) {
  struct Case {
    const char* url;
    bool ignored;
  };
  const Case cases[] = {
      {"https://h/app.js?v=3", true},
      {"https://h/app.JS", true},
      {"https://h/logo.png#x", true},
      {"https://h/font.woff2", true},
      {"https://h/api/data.json", false},       // the first ".js" is followed by "o"
      {"https://h/lib.jsfiles/x.js", false},    // only the first occurrence counts
      {"https://h/IMG.\xC3\x89PS.PNG", true},   // lower-cased with Unicode mapping
      {"data:text/plain,x", true},
      {"Data:text/plain,x", false},             // prefixes are case-sensitive
      {"chrome-extension://id/x", true},
      {"chrome://version", true},
      {"https://h/api/wallet/balance?userId=7", false},
      {"https://h/archive.tar.gz", true},
  };
  // Matching is on the whole URL string, so query and fragment are part of it, as the first cases
  // show.
  for (const auto& c : cases) EXPECT_EQ(sorn_lib::analyzer::http::is_ignored_url(c.url), c.ignored) << c.url;
}

TEST(EscapeJsString, EscapesQuotesBackslashesAndLineTerminators) {
  using sorn_lib::cdp::escape_js_string;
  // Backslash and both quote kinds gain a backslash.
  EXPECT_EQ(escape_js_string(R"(a\b'c"d)"), R"(a\\b\'c\"d)");
  EXPECT_EQ(escape_js_string("x\ny\rz\xE2\x80\xA8w\xE2\x80\xA9"), R"(x\ny\rz\u2028w\u2029)");
  // U+2003 is not a line terminator, so its bytes pass unchanged.
  EXPECT_EQ(escape_js_string("\xE2\x80\x83"), "\xE2\x80\x83");
}

}  // namespace
