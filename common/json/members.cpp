/*
 * Typed member and value reads on a Boost.JSON DOM that never convert a value across kinds.
 * member() is the shared lookup, and it gives null for a non-object or a missing key. Each typed
 * accessor returns nullopt when the lookup fails or the kind is wrong. The numeric accessors hand
 * off to as_i64, as_u64 and as_f64, so a member and a bare value follow the same range rules.
 */
#include "common/json/reader.hpp"

#include <boost/json.hpp>

#include <limits>

namespace sorn::json {

const boost::json::value* member(const boost::json::value& object, std::string_view key) {
  // A non-object such as an array or string yields null rather than throwing; the returned pointer
  // points into `object` and lives as long as it does.
  const auto* map = object.if_object();
  return map ? map->if_contains(key) : nullptr;
}

std::optional<std::string_view> member_text(const boost::json::value& object, std::string_view key) {
  const auto* value = member(object, key);
  // Only a JSON string qualifies; a number is never rendered as text, and the view points into the
  // DOM.
  if (!value || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_string());
}

std::optional<std::int64_t> member_i64(const boost::json::value& object, std::string_view key) {
  const auto* value = member(object, key);
  return value ? as_i64(*value) : std::nullopt;
}

std::optional<std::uint64_t> member_u64(const boost::json::value& object, std::string_view key) {
  const auto* value = member(object, key);
  return value ? as_u64(*value) : std::nullopt;
}

std::optional<double> member_f64(const boost::json::value& object, std::string_view key) {
  const auto* value = member(object, key);
  return value ? as_f64(*value) : std::nullopt;
}

std::optional<bool> member_bool(const boost::json::value& object, std::string_view key) {
  const auto* value = member(object, key);
  if (!value || !value->is_bool()) return std::nullopt;
  return value->get_bool();
}

bool member_absent(const boost::json::value& object, std::string_view key) {
  const auto* value = member(object, key);
  // An explicit null reads the same as a missing key, so {"x": null} and {} both report absent.
  return !value || value->is_null();
}

// A floating value is never an integer here, even when integral (1000.0).
std::optional<std::int64_t> as_i64(const boost::json::value& value) {
  if (value.is_int64()) return value.get_int64();
  // An unsigned value above the int64 maximum, such as 9223372036854775808, gives nullopt rather
  // than wrapping to a negative.
  if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(value.get_uint64());
  return std::nullopt;
}

std::optional<std::uint64_t> as_u64(const boost::json::value& value) {
  if (value.is_uint64()) return value.get_uint64();
  // A negative such as -1 gives nullopt instead of wrapping to 18446744073709551615.
  if (value.is_int64() && value.get_int64() >= 0) return static_cast<std::uint64_t>(value.get_int64());
  return std::nullopt;
}

std::optional<double> as_f64(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64: return static_cast<double>(value.get_int64());
    // Integers above 2^53 may round when widened to double.
    case boost::json::kind::uint64: return static_cast<double>(value.get_uint64());
    case boost::json::kind::double_: return value.get_double();
    default: return std::nullopt;
  }
}

}  // namespace sorn::json
