#pragma once
// The field-extraction strategy "type_c": user-chosen HTTP target fields and
// WebSocket text patterns; both filters accept every URL.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace re2 {
class RE2;
}

namespace sorn_lib::analyzer::strategy::type_c {

// The target-field walk: entries whose key is in `fields` copied whole,
// other objects and arrays walked; null when nothing was found, never an
// empty object or array.
using TargetFields = std::set<std::string, std::less<>>;
boost::json::value extract_target_fields(const boost::json::value& value, const TargetFields& fields);

class TypeCStrategy final : public ParseStrategy {
 public:
  static constexpr std::string_view kId = "type_c";
  static constexpr std::string_view kLogTarget = "sorn_lib::analyzer::strategy::type_c";

  TypeCStrategy();

  std::string_view id() const override { return kId; }
  StrategyDefinition definition() const override;
  OptionMap get_options() const override;
  void set_options(OptionMap options) override;
  std::vector<FilterPattern> http_filters() const override { return http_filters_; }
  std::vector<FilterPattern> ws_filters() const override { return ws_filters_; }
  std::optional<FilterMatch> match_http_filter(std::string_view url) const override;
  std::optional<FilterMatch> match_ws_filter(std::string_view url) const override;
  ParseOutcome parse_http(std::string_view filter, std::string_view url, const PayloadData& payload) const override;
  ParseOutcome parse_ws(std::string_view filter, std::string_view url, const PayloadData& payload) const override;
  sorn::Result<boost::json::value> execute_command(std::string_view command,
                                                   const boost::json::value& params) const override;
  std::vector<std::string_view> supported_commands() const override;

 private:
  boost::json::array target_fields_json() const;
  boost::json::array patterns_json() const;
  // Prepared forms of the patterns, rebuilt whenever the options change.
  void prepare_patterns();
  // The first pattern, in list order, that the frame's text matches.
  const std::string* first_matching_pattern(std::string_view text) const;

  std::vector<FilterPattern> http_filters_;
  std::vector<FilterPattern> ws_filters_;
  // A set: listed in its (sorted) iteration order wherever it is written.
  TargetFields http_target_fields_{"id", "type", "status", "data", "result"};
  std::vector<std::string> ws_patterns_{"ping", "pong", "update", "message"};
  bool case_sensitive_ = false;
  std::string match_mode_ = "contains";

  std::vector<std::string> lowered_patterns_;
  // Match mode "regex": one per pattern, null where it does not compile.
  std::vector<std::shared_ptr<const re2::RE2>> regexes_;
};

}  // namespace sorn_lib::analyzer::strategy::type_c
