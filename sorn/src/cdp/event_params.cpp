/*
 * Reads typed members out of DevTools params that may be missing. Every accessor goes through
 * member, which yields nullptr for a null pointer, a value that is not an object, or an absent
 * key. Each accessor then checks the member's JSON kind, so a wrong kind reads as absent. Because
 * object_member returns nullptr the same way, calls can be nested without checks in between.
 */
#include "sorn/src/cdp/event_params.hpp"

#include <limits>

namespace sorn_lib::cdp {
namespace {

const boost::json::value* member(const boost::json::value* object, std::string_view key) {
  if (object == nullptr || !object->is_object()) return nullptr;
  return object->get_object().if_contains(key);
}

}  // namespace

const boost::json::value* object_member(const boost::json::value* object, std::string_view key) {
  const auto* v = member(object, key);
  return v != nullptr && v->is_object() ? v : nullptr;
}

std::optional<std::string_view> text_member(const boost::json::value* object, std::string_view key) {
  const auto* v = member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string_view(v->get_string());
}

std::optional<std::int64_t> int64_member(const boost::json::value* object, std::string_view key) {
  const auto* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  // A uint64 above the int64 maximum (for example 2^63) is treated as absent rather than wrapped
  // to a negative number.
  if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(v->get_uint64());
  return std::nullopt;
}

std::optional<double> number_member(const boost::json::value* object, std::string_view key) {
  const auto* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_double()) return v->get_double();
  // Integers are widened to double, so values above 2^53 may lose their low digits.
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

std::optional<bool> bool_member(const boost::json::value* object, std::string_view key) {
  const auto* v = member(object, key);
  if (v == nullptr || !v->is_bool()) return std::nullopt;
  return v->get_bool();
}

}  // namespace sorn_lib::cdp
