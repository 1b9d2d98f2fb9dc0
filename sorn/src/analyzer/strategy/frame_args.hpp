#pragma once
// Lenient readers of a frame's `args` members: a member that is missing or of
// another JSON type reads as absent (or the stated default). `args` itself
// may be any JSON value; one that is not an object has no members.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

const boost::json::value* member_at(const boost::json::value& args, std::string_view key);
std::optional<std::string_view> text_at(const boost::json::value& args, std::string_view key);
std::string_view text_or_empty(const boost::json::value& args, std::string_view key);
// A non-negative integer; 0 for negatives, fractions and everything else.
std::uint64_t unsigned_at(const boost::json::value& args, std::string_view key);
bool flag_at(const boost::json::value& args, std::string_view key);
// The low 32 bits of a signed 64-bit integer member; 0 otherwise.
std::int32_t low32_at(const boost::json::value& args, std::string_view key);

}  // namespace sorn_lib::analyzer::strategy
