/*
 * Builds a PayloadJson from a captured payload. A payload that is already parsed is borrowed and
 * measured by its compact text. A text payload is parsed into an owned value and measured by the
 * text's byte count.
 */
#include "sorn/src/analyzer/strategy/payload_json.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

namespace sorn_lib::analyzer::strategy {

std::uint64_t compact_json_length(const boost::json::value& value) { return sorn::json::compact_length(value); }

std::optional<PayloadJson> PayloadJson::read(const PayloadData& payload) {
  PayloadJson out;
  if (const auto* json = payload.json()) {
    // This points into `payload`, so the result must not outlive that payload.
    out.borrowed_ = &json->value;
    out.length_ = compact_json_length(json->value);
    return out;
  }
  if (const auto* text = payload.text()) {
    auto read = sorn::json::parse_value(text->text);
    if (!read.ok()) return std::nullopt;
    out.owned_ = std::move(*read);
    out.length_ = text->text.size();
    return out;
  }
  return std::nullopt;
}

}  // namespace sorn_lib::analyzer::strategy
