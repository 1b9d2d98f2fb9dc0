#pragma once
// Records the target and page-socket registry commands return to the front
// end, written with their keys in declared (camelCase) order.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sorn_lib::cdp {

struct AttachedTargetInfo {
  std::string target_id;
  std::string target_type;
  std::string url;
  std::string title;
};

struct WsRegistryEntry {
  std::string request_id;
  std::string pattern_name;
  std::string url;
  std::int32_t ready_state = 0;
  std::string ready_state_text;
  std::optional<std::uint64_t> buffered_amount;  // null when the page gave none
};

struct UnifiedWsRegistryEntry {
  std::string target_id;
  WsRegistryEntry entry;
};

// Objects with insertion order kept: write them (or a container of them)
// with to_text_in_order.
boost::json::value to_json(const AttachedTargetInfo& record);
boost::json::value to_json(const WsRegistryEntry& record);
boost::json::value to_json(const UnifiedWsRegistryEntry& record);

}  // namespace sorn_lib::cdp
