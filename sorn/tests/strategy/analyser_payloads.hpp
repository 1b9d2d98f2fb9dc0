#pragma once
// The three payload kinds built from one text, for tables that run a case
// over each kind the analysing strategies read.
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace sorn_test {

using sorn_lib::analyzer::strategy::PayloadData;

enum class Kind { text, json, binary };

inline std::string_view kind_word(Kind kind) {
  return kind == Kind::text ? "text" : kind == Kind::json ? "json" : "binary";
}

// A Json payload needs text that parses; the caller only asks for it then.
inline PayloadData payload_of(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::text: return PayloadData(PayloadData::Text{std::string(text)});
    case Kind::json: return PayloadData(PayloadData::Json{*sorn::json::parse_value(text)});
    case Kind::binary: break;
  }
  return PayloadData(PayloadData::Binary{std::vector<std::uint8_t>(text.begin(), text.end())});
}

inline std::string details_text(const sorn_lib::analyzer::strategy::ParseOutcome& outcome) {
  return outcome ? sorn::json::to_text(outcome->details) : "none";
}

}  // namespace sorn_test
