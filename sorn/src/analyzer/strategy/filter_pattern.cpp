/*
 * Tests URLs against a strategy's named filters. match_first_filter walks the list in order, asks
 * each filter's HTTP or WS test, and returns the first accepting filter's name and pattern after a
 * debug log. Both tests share one routine, so a filter accepts the same URLs for HTTP and
 * WebSocket.
 */
#include "sorn/src/analyzer/strategy/filter_pattern.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <re2/re2.h>

namespace sorn_lib::analyzer::strategy {
namespace {

bool url_passes(const FilterPattern& filter, std::string_view url) {
  if (filter.pattern.empty()) return true;
  switch (filter.mode) {
    case MatchMode::contains:
      return url.find(filter.pattern) != std::string_view::npos;
    case MatchMode::exact:
      return url == filter.pattern;
    case MatchMode::regex: {
      RE2::Options options;
      // Patterns that fail to compile are expected input, so RE2's own error logging is turned off
      // and the ok check below handles them.
      options.set_log_errors(false);
      RE2 re(filter.pattern, options);
      if (!re.ok()) return false;
      // PartialMatch accepts a match anywhere in the URL, so a pattern needs anchors to require a
      // whole-URL match.
      return RE2::PartialMatch(re2::StringPiece(url.data(), url.size()), re);
    }
  }
  // Reached only for a mode value outside the enumerators.
  return false;
}

}  // namespace

FilterPattern::FilterPattern(std::string name, std::string pattern) : name(std::move(name)), pattern(std::move(pattern)) {}

FilterPattern& FilterPattern::with_mode(MatchMode new_mode) {
  mode = new_mode;
  return *this;
}

bool FilterPattern::matches_http(std::string_view url) const { return url_passes(*this, url); }
bool FilterPattern::matches_ws(std::string_view url) const { return url_passes(*this, url); }

std::optional<FilterMatch> match_first_filter(const std::vector<FilterPattern>& filters, std::string_view url,
                                              FilterKind kind, std::string_view log_target, std::string_view tag) {
  for (const auto& filter : filters) {
    const bool passed = kind == FilterKind::http ? filter.matches_http(url) : filter.matches_ws(url);
    if (!passed) continue;
    SORN_LOG_DEBUG(log_target, "{} {} filter matched: {} for URL: {}", tag, kind == FilterKind::http ? "HTTP" : "WS",
                   filter.name, sorn::log::redact_session_ids(url));
    return FilterMatch{filter.name, filter.pattern};
  }
  return std::nullopt;
}

}  // namespace sorn_lib::analyzer::strategy
