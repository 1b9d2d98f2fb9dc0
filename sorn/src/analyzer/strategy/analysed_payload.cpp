/*
 * Turns a captured payload into the forms the strategies read. HttpDocument::read yields one JSON
 * value: it borrows a Json payload's own value and parses Text or UTF-8 Binary bodies. FrameText
 * picks a text view and a data type by payload kind. Both keep pointers or views into the payload.
 * FrameText::json parses at most once and caches the outcome in mutable members.
 */
#include "sorn/src/analyzer/strategy/analysed_payload.hpp"

#include "sorn/src/analyzer/value_helpers.hpp"

#include "common/core/utf8.hpp"
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

namespace sorn_lib::analyzer::strategy {
namespace {

std::string_view as_chars(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::optional<HttpDocument> HttpDocument::read(const PayloadData& payload) {
  HttpDocument doc;
  if (const auto* json = payload.json()) {
    doc.borrowed_ = &json->value;
    // The length is that of the compact text the value writes to, not of any body as received.
    doc.content_length_ = sorn::json::to_text(json->value).size();
    return doc;
  }
  std::string_view text;
  if (const auto* body = payload.text()) {
    text = body->text;
  } else {
    // Reached only when the payload is neither Json nor Text. The bytes are viewed, not copied,
    // and non-UTF-8 bodies are rejected before parsing.
    text = as_chars(payload.binary()->bytes);
    if (!sorn::valid_utf8(text)) return std::nullopt;
  }
  auto parsed = sorn::json::parse_value(text);
  if (!parsed.ok()) return std::nullopt;
  doc.parsed_ = std::move(*parsed);
  doc.content_length_ = text.size();
  return doc;
}

FrameText::FrameText(const PayloadData& payload) {
  if (const auto* frame = payload.text()) {
    text_ = frame->text;
    data_type_ = "text";
    content_length_ = text_.size();
  } else if (const auto* json = payload.json()) {
    owned_ = sorn::json::to_text(json->value);
    // text_ views owned_ here, which is why copying is deleted: a copied frame would keep a view
    // into the original's string.
    text_ = owned_;
    data_type_ = "json";
    content_length_ = owned_.size();
    payload_json_ = &json->value;
  } else {
    const auto& bytes = payload.binary()->bytes;
    content_length_ = bytes.size();
    if (sorn::valid_utf8(as_chars(bytes))) {
      text_ = as_chars(bytes);
      data_type_ = "binary_text";
    } else {
      owned_ = bytes_to_hex(bytes);
      text_ = owned_;
      data_type_ = "binary";
    }
  }
}

const boost::json::value* FrameText::json() const {
  if (payload_json_) return payload_json_;
  if (is_hex()) return nullptr;
  // A failed parse is remembered as well, so text that is not JSON is parsed only once.
  if (!parse_tried_) {
    parse_tried_ = true;
    if (auto parsed = sorn::json::parse_value(text_); parsed.ok()) parsed_ = std::move(*parsed);
  }
  return parsed_ ? &*parsed_ : nullptr;
}

}  // namespace sorn_lib::analyzer::strategy
