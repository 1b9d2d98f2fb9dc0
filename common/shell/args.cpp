/*
 * Reads typed values out of one command's JSON argument object and gives every failure the same
 * error format. Each required reader first looks the key up through find, which builds the
 * missing-key error. It then checks the JSON kind and returns a copy of the value, or a type error
 * whose wording comes from describe_unexpected. The integer readers also accept the other signed
 * or unsigned kind when the number fits. optional is the one reader that never fails.
 */
#include "common/shell/args.hpp"

#include "common/json/writer.hpp"

#include <fmt/format.h>

namespace sorn::shell {

namespace json = boost::json;

// Boost.JSON stores a parsed integer as int64 or uint64 depending on its size, so both kinds are
// described as "integer". Strings are quoted and escaped by the JSON writer, so abc gives `string
// "abc"`.
std::string describe_unexpected(const json::value& value) {
  switch (value.kind()) {
    case json::kind::null:
      return "null";
    case json::kind::bool_:
      return value.get_bool() ? "boolean `true`" : "boolean `false`";
    case json::kind::int64:
      return fmt::format("integer `{}`", value.get_int64());
    case json::kind::uint64:
      return fmt::format("integer `{}`", value.get_uint64());
    case json::kind::double_:
      return fmt::format("floating point `{}`", sorn::json::double_text(value.get_double()));
    case json::kind::string: {
      std::string out = "string ";
      sorn::json::append_string(out, value.get_string());
      return out;
    }
    case json::kind::array:
      return "sequence";
    case json::kind::object:
      return "map";
  }
  return "value";
}

namespace {

// A type error means the JSON kind is wrong. A value error (below) means the kind is acceptable
// but the number is out of range.
std::string invalid_type(const json::value& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_unexpected(value), expected);
}

std::string invalid_value(const json::value& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_unexpected(value), expected);
}

}  // namespace

Args::Args(std::string command, json::object values)
    : command_(std::move(command)), values_(std::move(values)) {}

sorn::Error Args::error(std::string_view key, std::string_view cause) const {
  return sorn::fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, cause));
}

sorn::Error Args::type_error(std::string_view key, const json::value& found, std::string_view expected) const {
  return error(key, invalid_type(found, expected));
}

sorn::Result<const json::value*> Args::find(std::string_view key) const {
  const json::value* value = values_.if_contains(key);
  if (value == nullptr)
    return error(key, fmt::format("command {} missing required key {}", command_, key));
  return value;
}

sorn::Result<std::string> Args::text(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (!value.is_string()) return type_error(key, value, "a string");
  return std::string(value.get_string());
}

sorn::Result<std::int64_t> Args::int64(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64()) {
    // A number above INT64_MAX, such as 9223372036854775808, is parsed as uint64. It is rejected
    // here as an invalid value for i64 rather than wrapped to a negative number.
    if (value.get_uint64() > static_cast<std::uint64_t>(INT64_MAX))
      return error(key, invalid_value(value, "i64"));
    return static_cast<std::int64_t>(value.get_uint64());
  }
  return type_error(key, value, "i64");
}

sorn::Result<std::uint64_t> Args::uint64(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64()) {
    // A negative number such as -1 is an invalid value for u64. Any int64 of zero or more converts
    // unchanged.
    if (value.get_int64() < 0) return error(key, invalid_value(value, "u64"));
    return static_cast<std::uint64_t>(value.get_int64());
  }
  return type_error(key, value, "u64");
}

sorn::Result<double> Args::number(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (value.is_double()) return value.get_double();
  // Integers widen to double. A uint64 above 2^53 may not be represented exactly.
  if (value.is_int64()) return static_cast<double>(value.get_int64());
  if (value.is_uint64()) return static_cast<double>(value.get_uint64());
  return type_error(key, value, "f64");
}

sorn::Result<bool> Args::boolean(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (!value.is_bool()) return type_error(key, value, "a boolean");
  return value.get_bool();
}

sorn::Result<json::object> Args::object(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (!value.is_object()) return type_error(key, value, "a map");
  // Returns a copy, so the caller's object does not depend on values_ staying alive.
  return value.get_object();
}

sorn::Result<json::array> Args::array(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  const json::value& value = **found;
  if (!value.is_array()) return type_error(key, value, "a sequence");
  return value.get_array();
}

sorn::Result<std::vector<std::string>> Args::text_list(std::string_view key) const {
  auto list = array(key);
  if (!list) return std::move(list).take_error();
  std::vector<std::string> texts;
  texts.reserve(list->size());
  for (const json::value& item : *list) {
    // One item of the wrong type fails the whole list. The error names the list's key but
    // describes the item, e.g. "invalid type: integer `5`, expected a string".
    if (!item.is_string()) return type_error(key, item, "a string");
    texts.emplace_back(item.get_string());
  }
  return texts;
}

sorn::Result<json::value> Args::any(std::string_view key) const {
  auto found = find(key);
  if (!found) return std::move(found).take_error();
  // Unlike optional, a key that is present with a null value is returned as a value here.
  return **found;
}

std::optional<json::value> Args::optional(std::string_view key) const {
  const json::value* value = values_.if_contains(key);
  // A present null is treated the same as an absent key.
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

}  // namespace sorn::shell
