/*
 * Compiles the configured RE2 patterns once and uses them to answer two questions: whether a page
 * socket URL is followed, and whether a received message is kept. Each pattern is searched for
 * anywhere in the text. Only compile_url_patterns fills a filter's two pattern lists, and it stops
 * at the first pattern that does not compile. To decide whether to keep a message, the filter
 * first rejects text that is empty or only Unicode white space, then drops any text that a message
 * pattern finds.
 */
#include "sorn/src/analyzer/websocket/url_filter.hpp"

#include <glib.h>
#include <re2/re2.h>

namespace sorn_lib::analyzer::websocket {
namespace {

sorn::Result<std::shared_ptr<const re2::RE2>> compile(const std::string& pattern) {
  RE2::Options options;
  // With logging off, compile errors reach callers only through the returned error text, not
  // through the engine's own log.
  options.set_log_errors(false);
  auto re = std::make_shared<const re2::RE2>(pattern, options);
  if (!re->ok()) return sorn::fail(re->error());
  return re;
}

bool any_finds(const std::vector<std::shared_ptr<const re2::RE2>>& patterns, std::string_view text) {
  const re2::StringPiece piece(text.data(), text.size());
  // The first pattern that matches anywhere in the text ends the search; an empty pattern list
  // returns false.
  for (const auto& re : patterns)
    if (RE2::PartialMatch(piece, *re)) return true;
  return false;
}

// Unicode white space; an invalid sequence counts as content.
bool is_blank(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    // A value of -1 marks an invalid sequence and -2 marks one cut off at the end of the text;
    // both count as content, so such a message is never blank.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    // GLib's space test leaves out two of Unicode's white space characters.
    if (!g_unichar_isspace(c) && c != 0x0B && c != 0x85) return false;
    // Steps forward by the lead byte's sequence length; that character was just validated, so the
    // step stays inside the text.
    p = g_utf8_next_char(p);
  }
  // Empty text never enters the loop, so it counts as blank.
  return true;
}

}  // namespace

bool UrlFilter::url_matches_any(std::string_view url) const { return any_finds(url_patterns_, url); }

bool UrlFilter::check_ws_message_filter(std::string_view message) const {
  // Blank text is dropped before any pattern is tried.
  if (is_blank(message)) return false;
  return !any_finds(message_patterns_, message);
}

UrlFilterConfig default_ws_url_patterns() { return UrlFilterConfig{{"^wss?://.*"}, {}}; }

sorn::Result<UrlFilter> compile_url_patterns(const UrlFilterConfig& config) {
  UrlFilter filter;
  for (const auto& pattern : config.url_patterns) {
    auto re = compile(pattern);
    if (!re.ok()) return sorn::fail("Invalid regex pattern: " + re.error());
    // URL patterns are compiled first, so when both lists hold a bad pattern, the URL pattern's
    // error is the one reported.
    filter.url_patterns_.push_back(std::move(*re));
  }
  for (const auto& pattern : config.message_patterns) {
    auto re = compile(pattern);
    if (!re.ok()) return sorn::fail("Invalid message pattern: " + re.error());
    filter.message_patterns_.push_back(std::move(*re));
  }
  return filter;
}

// The result is dereferenced without a check, which relies on the default URL pattern compiling.
UrlFilter new_url_filter() { return *compile_url_patterns(default_ws_url_patterns()); }

}  // namespace sorn_lib::analyzer::websocket
