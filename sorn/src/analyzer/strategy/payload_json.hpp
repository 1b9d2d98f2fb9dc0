#pragma once
// A captured body or frame read as one JSON value, with the byte length its
// parse results report: the received text's length, or for a payload that
// arrived already parsed the length of its compact JSON text.
#include "sorn/src/analyzer/strategy/payload_data.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>

namespace sorn_lib::analyzer::strategy {

class PayloadJson {
 public:
  // nullopt for raw bytes and for a text that is not one JSON value.
  static std::optional<PayloadJson> read(const PayloadData& payload);

  const boost::json::value& value() const { return borrowed_ ? *borrowed_ : owned_; }
  std::uint64_t length() const { return length_; }

 private:
  boost::json::value owned_;
  const boost::json::value* borrowed_ = nullptr;  // the payload's own value, never copied
  std::uint64_t length_ = 0;
};

// Byte length of the value written as compact JSON.
std::uint64_t compact_json_length(const boost::json::value& value);

}  // namespace sorn_lib::analyzer::strategy
