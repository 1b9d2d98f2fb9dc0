/*
 * Stateless helpers that describe a JSON value's shape, classify a WebSocket message and take the
 * file name from a URL.
 */
#include "sorn/src/analyzer/strategy/type_b/structure_summary.hpp"

#include "common/core/utf8.hpp"

#include <boost/json/object.hpp>

namespace sorn_lib::analyzer::strategy::type_b {

boost::json::value json_type_summary(const boost::json::value& value, std::uint32_t depth, std::uint32_t limit) {
  // The root is depth 0. With limit 3, values at depth 3 become "...", so three levels are
  // described; limit 0 turns the root itself into "...".
  if (depth >= limit) return "...";
  switch (value.kind()) {
    case boost::json::kind::null: return "null";
    case boost::json::kind::bool_: return "bool";
    case boost::json::kind::int64:
    case boost::json::kind::uint64: return "int";
    case boost::json::kind::double_: return "float";
    case boost::json::kind::string: return "string";
    case boost::json::kind::array: {
      const auto& array = value.get_array();
      boost::json::object out;
      out["_length"] = array.size();
      // Only the first element is sampled, so an array of mixed kinds shows the first kind. An
      // empty array gets a null sample.
      out["_sample"] = array.empty() ? boost::json::value() : json_type_summary(array.front(), depth + 1, limit);
      out["_type"] = "array";
      return out;
    }
    case boost::json::kind::object: {
      boost::json::object out;
      for (const auto& [key, member] : value.get_object()) out[key] = json_type_summary(member, depth + 1, limit);
      return out;
    }
  }
  return nullptr;
}

std::string json_message_type(const boost::json::value& value) {
  const auto* object = value.if_object();
  if (!object) return "json";
  if (const auto* type = object->if_contains("type"); type && type->is_string()) return std::string(type->get_string());
  if (object->contains("method")) return "rpc";
  if (object->contains("id")) return "response";
  return "json";
}

std::string_view text_message_type(std::string_view text) {
  const std::string lower = sorn::lower_case(text);
  if (lower.find("ping") != std::string::npos) return "ping";
  if (lower.find("pong") != std::string::npos) return "pong";
  return "text";
}

std::string_view url_file_name(std::string_view url) {
  if (const auto slash = url.rfind('/'); slash != std::string_view::npos) url.remove_prefix(slash + 1);
  return url.substr(0, url.find('?'));
}

}  // namespace sorn_lib::analyzer::strategy::type_b
