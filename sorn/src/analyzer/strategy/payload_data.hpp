#pragma once
// A captured HTTP body or WebSocket frame as the parse operations receive
// it: one parsed JSON value, a text that is not one JSON value, or raw bytes.
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorn_lib::analyzer::strategy {

class PayloadData {
 public:
  struct Json { boost::json::value value; };
  struct Text { std::string text; };
  struct Binary { std::vector<std::uint8_t> bytes; };

  // The whole text parsed as one JSON value (white space around it allowed,
  // nesting limit 128) gives Json; anything else keeps the text as Text.
  static PayloadData from_text(std::string text);
  // The same from a view; the text is copied only when it stays Text.
  static PayloadData from_view(std::string_view text);

  explicit PayloadData(Json json) : data_(std::move(json)) {}
  explicit PayloadData(Text text) : data_(std::move(text)) {}
  explicit PayloadData(Binary binary) : data_(std::move(binary)) {}

  const Json* json() const { return std::get_if<Json>(&data_); }
  const Text* text() const { return std::get_if<Text>(&data_); }
  const Binary* binary() const { return std::get_if<Binary>(&data_); }

  // "json", "text" or "binary", the word logs and results use.
  std::string_view kind_name() const;

 private:
  std::variant<Json, Text, Binary> data_;
};

}  // namespace sorn_lib::analyzer::strategy
