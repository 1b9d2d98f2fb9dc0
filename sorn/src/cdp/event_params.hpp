#pragma once
// Reading members of DevTools event params: a member counts as present only
// when it holds the expected JSON kind (a text member holding a number, an
// object or null is absent; an integer outside signed 64 bits is absent).
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorn_lib::cdp {

// The member when it is an object (as a value, so lookups chain).
const boost::json::value* object_member(const boost::json::value* object, std::string_view key);
std::optional<std::string_view> text_member(const boost::json::value* object, std::string_view key);
std::optional<std::int64_t> int64_member(const boost::json::value* object, std::string_view key);
// Any JSON number as a double.
std::optional<double> number_member(const boost::json::value* object, std::string_view key);
std::optional<bool> bool_member(const boost::json::value* object, std::string_view key);

// The params of an event (or a reply's result) as a pointer, nullptr when absent.
inline const boost::json::value* as_pointer(const std::optional<boost::json::value>& value) {
  return value ? &*value : nullptr;
}

}  // namespace sorn_lib::cdp
