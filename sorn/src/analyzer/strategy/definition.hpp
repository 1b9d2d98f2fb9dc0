#pragma once
// How a strategy describes itself and its option schema to the front end.
// A definition is built fresh on every request; its JSON form keeps the
// declared field order (a record written on its own), `hint` is left out when
// absent and floating bounds are written with a fraction (1024.0).
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::analyzer::strategy {

struct Choice {
  std::string value;  // stored when chosen
  std::string label;  // shown

  Choice(std::string value, std::string label);
  boost::json::object to_json() const;
};

// One of six editor kinds. Only the fields of its kind are written.
struct OptionType {
  enum class Kind { text, number, boolean, select, tag_list, range };

  Kind kind = Kind::text;
  std::optional<double> min;  // number (optional), range (always)
  std::optional<double> max;  // number (optional), range (always)
  double step = 0;            // range
  std::vector<Choice> choices;  // select

  static OptionType text();
  static OptionType number(std::optional<double> min, std::optional<double> max);
  static OptionType boolean();
  static OptionType select(std::vector<Choice> choices);
  static OptionType tag_list();
  static OptionType range(double min, double max, double step);

  // "text", "number", "boolean", "select", "tag_list", "range"
  const char* tag() const;
  boost::json::object to_json() const;
};

struct OptionDefinition {
  std::string key;
  std::string label;
  OptionType option_type;
  boost::json::value default_value;  // null when not given
  std::optional<std::string> hint;
  bool required = false;
  bool visible = true;

  OptionDefinition(std::string key, std::string label, OptionType option_type);
  // Builder steps used by the strategies' definitions.
  OptionDefinition& with_default(boost::json::value value);
  OptionDefinition& with_hint(std::string text);
  OptionDefinition& as_required();

  boost::json::object to_json() const;
};

struct StrategyDefinition {
  std::string id;
  std::string name;
  std::string description;
  std::string http_behavior;
  std::string ws_behavior;
  std::vector<OptionDefinition> options;  // display order

  StrategyDefinition(std::string id, std::string name);
  const OptionDefinition* find_option(std::string_view key) const;

  boost::json::object to_json() const;
  std::string to_text() const;  // compact, declared order
};

}  // namespace sorn_lib::analyzer::strategy
