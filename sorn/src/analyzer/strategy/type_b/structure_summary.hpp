#pragma once
// The findings type_b reports: a JSON document's structure, the class of a
// WebSocket frame and the file name of a URL.
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy::type_b {

// The kind of every value down to `limit` levels ("..." at or past it):
// "null", "bool", "int", "float" (numbers held as floating point), "string";
// an array as {_length, _sample (its first element), _type "array"}; an
// object by its keys.
boost::json::value json_type_summary(const boost::json::value& value, std::uint32_t depth, std::uint32_t limit);

// A string `type` member, else "rpc" for a `method` member, "response" for
// an `id` member, "json" for every other value.
std::string json_message_type(const boost::json::value& value);

// Text that is not JSON: "ping" or "pong" when the lower-cased text holds
// one (ping first), else "text".
std::string_view text_message_type(std::string_view text);

// The part after the URL's last "/", cut before its first "?"; may be empty.
std::string_view url_file_name(std::string_view url);

}  // namespace sorn_lib::analyzer::strategy::type_b
