/*
 * Classifies captured text: one JSON value becomes Json and anything else stays Text; Binary is
 * built only through its own constructor.
 */
#include "sorn/src/analyzer/strategy/payload_data.hpp"

#include "common/json/reader.hpp"

namespace sorn_lib::analyzer::strategy {

PayloadData PayloadData::from_text(std::string text) {
  auto parsed = sorn::json::parse_value(text);
  // On failure the parse error is dropped and the original string is moved into Text unchanged.
  if (parsed.ok()) return PayloadData(Json{std::move(*parsed)});
  return PayloadData(Text{std::move(text)});
}

PayloadData PayloadData::from_view(std::string_view text) {
  auto parsed = sorn::json::parse_value(text);
  if (parsed.ok()) return PayloadData(Json{std::move(*parsed)});
  return PayloadData(Text{std::string(text)});
}

std::string_view PayloadData::kind_name() const {
  // Checks Json before Text; a payload that is neither is Binary.
  if (json()) return "json";
  if (text()) return "text";
  return "binary";
}

}  // namespace sorn_lib::analyzer::strategy
