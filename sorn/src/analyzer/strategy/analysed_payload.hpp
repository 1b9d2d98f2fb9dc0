#pragma once
// How the analysing strategies (type_b, type_c) read a payload: an HTTP body
// as one JSON document, a WebSocket frame as one text with its data type.
#include "sorn/src/analyzer/strategy/payload_data.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

// An HTTP body as a JSON document. `content_length` counts the text's bytes,
// the bytes of a Binary body, or the compact text of a Json payload.
class HttpDocument {
 public:
  // Nothing for a body that is not UTF-8 or not one JSON value.
  static std::optional<HttpDocument> read(const PayloadData& payload);

  const boost::json::value& value() const { return borrowed_ ? *borrowed_ : parsed_; }
  std::uint64_t content_length() const { return content_length_; }

 private:
  const boost::json::value* borrowed_ = nullptr;  // a Json payload's own value
  boost::json::value parsed_;
  std::uint64_t content_length_ = 0;
};

// A WebSocket frame as text: a Text payload as it is, a Json payload as its
// compact text (keys sorted), Binary that is UTF-8 decoded ("binary_text"),
// other Binary as two lower-case hex digits per byte ("binary").
// `content_length` counts the bytes of the text, or of the frame for Binary.
// Views into the payload: it must outlive the frame.
class FrameText {
 public:
  explicit FrameText(const PayloadData& payload);
  FrameText(const FrameText&) = delete;
  FrameText& operator=(const FrameText&) = delete;

  std::string_view text() const { return text_; }
  std::string_view data_type() const { return data_type_; }
  std::uint64_t content_length() const { return content_length_; }
  bool is_hex() const { return data_type_ == "binary"; }

  // The frame's text as one JSON value: a Json payload's own value, else the
  // text parsed once; null when it is no JSON (hex never counts as JSON).
  const boost::json::value* json() const;

 private:
  std::string owned_;  // backs `text_` for Json and hex
  std::string_view text_;
  std::string_view data_type_;
  std::uint64_t content_length_ = 0;
  const boost::json::value* payload_json_ = nullptr;
  mutable std::optional<boost::json::value> parsed_;
  mutable bool parse_tried_ = false;
};

}  // namespace sorn_lib::analyzer::strategy
