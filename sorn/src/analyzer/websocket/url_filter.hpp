#pragma once
// Which page socket URLs the capture follows, and which received messages
// it drops. Patterns are RE2 expressions (case-sensitive, UTF-8), matched
// as a search anywhere in the text. Immutable once compiled; share freely.
#include "common/core/result.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace sorn_lib::analyzer::websocket {

struct UrlFilterConfig {
  std::vector<std::string> url_patterns;      // a socket is followed when one matches
  std::vector<std::string> message_patterns;  // a received message that matches one is dropped
};

class UrlFilter {
 public:
  // True at the first URL pattern that matches; false with none.
  bool url_matches_any(std::string_view url) const;
  // False for an empty or white-space-only message; otherwise true unless a
  // message pattern matches the whole, untrimmed text.
  bool check_ws_message_filter(std::string_view message) const;

 private:
  friend sorn::Result<UrlFilter> compile_url_patterns(const UrlFilterConfig& config);
  std::vector<std::shared_ptr<const re2::RE2>> url_patterns_;
  std::vector<std::shared_ptr<const re2::RE2>> message_patterns_;
};

// "^wss?://.*" and no message patterns.
UrlFilterConfig default_ws_url_patterns();

// Errors: "Invalid regex pattern: {}" / "Invalid message pattern: {}" with
// the engine's text, for the first pattern that does not compile.
sorn::Result<UrlFilter> compile_url_patterns(const UrlFilterConfig& config);

// The default configuration compiled.
UrlFilter new_url_filter();

}  // namespace sorn_lib::analyzer::websocket
