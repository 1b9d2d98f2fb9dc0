#pragma once
// One named URL filter of a strategy and the first-match rule over a list.
// Regular expressions use RE2 (linear time, safe for user-supplied patterns);
// a pattern is compiled at each test and one that does not compile matches
// nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

enum class MatchMode { contains, regex, exact };

struct FilterPattern {
  std::string name;
  std::string pattern;
  MatchMode mode = MatchMode::contains;

  // A filter in mode contains.
  FilterPattern(std::string name, std::string pattern);
  FilterPattern& with_mode(MatchMode new_mode);

  // An empty pattern accepts every URL, in every mode.
  bool matches_http(std::string_view url) const;
  bool matches_ws(std::string_view url) const;
};

// The matched filter's name and pattern, handed on to the parse operations.
struct FilterMatch {
  std::string name;
  std::string pattern;
  bool operator==(const FilterMatch&) const = default;
};

enum class FilterKind { http, ws };

// First filter of `filters`, in list order, whose test accepts `url`. A match
// logs "{tag} HTTP filter matched: {} for URL: {}" (or "WS") at debug level
// under `log_target`.
std::optional<FilterMatch> match_first_filter(const std::vector<FilterPattern>& filters, std::string_view url,
                                              FilterKind kind, std::string_view log_target, std::string_view tag);

}  // namespace sorn_lib::analyzer::strategy
