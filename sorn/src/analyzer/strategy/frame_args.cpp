/*
 * Reads typed members out of a frame's args. Each reader goes through member_at, so a non-object
 * args or a missing key gives the same default as a wrong type.
 */
#include "sorn/src/analyzer/strategy/frame_args.hpp"

namespace sorn_lib::analyzer::strategy {

const boost::json::value* member_at(const boost::json::value& args, std::string_view key) {
  const auto* object = args.if_object();
  return object ? object->if_contains(key) : nullptr;
}

std::optional<std::string_view> text_at(const boost::json::value& args, std::string_view key) {
  const auto* value = member_at(args, key);
  if (!value || !value->is_string()) return std::nullopt;
  // The view points into the args string, so it is valid only while args lives and that member is
  // unchanged.
  return std::string_view(value->get_string());
}

std::string_view text_or_empty(const boost::json::value& args, std::string_view key) {
  return text_at(args, key).value_or(std::string_view{});
}

std::uint64_t unsigned_at(const boost::json::value& args, std::string_view key) {
  const auto* value = member_at(args, key);
  if (!value) return 0;
  if (const auto* u = value->if_uint64()) return *u;
  // A parsed integer is held as int64 when it fits and as uint64 only above that, so both kinds
  // are checked; -5 reads as 0.
  if (const auto* i = value->if_int64(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
  return 0;
}

bool flag_at(const boost::json::value& args, std::string_view key) {
  const auto* value = member_at(args, key);
  return value && value->is_bool() && value->get_bool();
}

std::int32_t low32_at(const boost::json::value& args, std::string_view key) {
  const auto* value = member_at(args, key);
  if (!value || !value->is_int64()) return 0;
  // Going through uint32 keeps the low 32 bits: 4294967297 gives 1, and 2147483648 gives
  // -2147483648. A value held as uint64 reads as 0.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value->get_int64()));
}

}  // namespace sorn_lib::analyzer::strategy
