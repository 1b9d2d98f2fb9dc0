/*
 * Builds the JSON form of a strategy definition. StrategyDefinition::to_json nests each option's
 * to_json, which in turn nests its OptionType's to_json and, for select, each Choice's. Option
 * types come from static factories that set the kind and the fields that kind writes. Options are
 * refined through chained builder steps that return the same object. to_text writes the tree in
 * insertion order, while a default value has its keys sorted first.
 */
#include "sorn/src/analyzer/strategy/definition.hpp"

#include "common/json/writer.hpp"

#include <cmath>

namespace sorn_lib::analyzer::strategy {
namespace {

// Bounds are floating values; a non-finite one is written null.
boost::json::value bound(double number) {
  // Infinities and NaN have no JSON number form, so they become null.
  if (!std::isfinite(number)) return nullptr;
  return number;
}

// A default is a free JSON value: objects inside it are written sorted.
boost::json::value sorted_copy(const boost::json::value& value) {
  // Copied so that sorting never touches the definition's stored default.
  boost::json::value copy = value;
  sorn::json::sort_keys(copy);
  return copy;
}

}  // namespace

Choice::Choice(std::string value, std::string label) : value(std::move(value)), label(std::move(label)) {}

boost::json::object Choice::to_json() const {
  boost::json::object out;
  out["value"] = value;
  out["label"] = label;
  return out;
}

OptionType OptionType::text() { return OptionType{}; }

OptionType OptionType::number(std::optional<double> min, std::optional<double> max) {
  OptionType t;
  t.kind = Kind::number;
  t.min = min;
  t.max = max;
  return t;
}

OptionType OptionType::boolean() {
  OptionType t;
  t.kind = Kind::boolean;
  return t;
}

OptionType OptionType::select(std::vector<Choice> choices) {
  OptionType t;
  t.kind = Kind::select;
  t.choices = std::move(choices);
  return t;
}

OptionType OptionType::tag_list() {
  OptionType t;
  t.kind = Kind::tag_list;
  return t;
}

OptionType OptionType::range(double min, double max, double step) {
  OptionType t;
  t.kind = Kind::range;
  t.min = min;
  t.max = max;
  t.step = step;
  return t;
}

const char* OptionType::tag() const {
  switch (kind) {
    case Kind::text: return "text";
    case Kind::number: return "number";
    case Kind::boolean: return "boolean";
    case Kind::select: return "select";
    case Kind::tag_list: return "tag_list";
    case Kind::range: return "range";
  }
  // Reached only for a kind value outside the enumerators; it falls back to the text tag.
  return "text";
}

boost::json::object OptionType::to_json() const {
  boost::json::object out;
  out["type"] = tag();
  switch (kind) {
    case Kind::number:
      // A number's bounds are written only when given, so an unbounded number carries just its
      // type key.
      if (min) out["min"] = bound(*min);
      if (max) out["max"] = bound(*max);
      break;
    case Kind::select: {
      boost::json::array list;
      for (const auto& choice : choices) list.push_back(choice.to_json());
      out["choices"] = std::move(list);
      break;
    }
    case Kind::range:
      // A range always writes all three fields. value_or(0) only matters if the public min or max
      // was reset after the factory set them.
      out["min"] = bound(min.value_or(0));
      out["max"] = bound(max.value_or(0));
      out["step"] = bound(step);
      break;
    // text, boolean and tag_list carry only their type tag.
    default:
      break;
  }
  return out;
}

OptionDefinition::OptionDefinition(std::string key, std::string label, OptionType option_type)
    : key(std::move(key)), label(std::move(label)), option_type(std::move(option_type)) {}

OptionDefinition& OptionDefinition::with_default(boost::json::value value) {
  default_value = std::move(value);
  return *this;
}

OptionDefinition& OptionDefinition::with_hint(std::string text) {
  hint = std::move(text);
  return *this;
}

OptionDefinition& OptionDefinition::as_required() {
  required = true;
  return *this;
}

boost::json::object OptionDefinition::to_json() const {
  boost::json::object out;
  out["key"] = key;
  out["label"] = label;
  out["option_type"] = option_type.to_json();
  // The default is always written, as null when not given, unlike hint, which is left out when
  // absent.
  out["default"] = sorted_copy(default_value);
  if (hint) out["hint"] = *hint;
  out["required"] = required;
  out["visible"] = visible;
  return out;
}

StrategyDefinition::StrategyDefinition(std::string id, std::string name) : id(std::move(id)), name(std::move(name)) {}

// Linear search in display order; with duplicate keys, the first option wins.
const OptionDefinition* StrategyDefinition::find_option(std::string_view key) const {
  for (const auto& option : options)
    if (option.key == key) return &option;
  return nullptr;
}

boost::json::object StrategyDefinition::to_json() const {
  boost::json::object out;
  out["id"] = id;
  out["name"] = name;
  out["description"] = description;
  out["http_behavior"] = http_behavior;
  out["ws_behavior"] = ws_behavior;
  boost::json::array list;
  for (const auto& option : options) list.push_back(option.to_json());
  out["options"] = std::move(list);
  return out;
}

// The ordered writer keeps the insertion order built in to_json instead of sorting the keys.
std::string StrategyDefinition::to_text() const { return sorn::json::to_text_in_order(to_json()); }

}  // namespace sorn_lib::analyzer::strategy
