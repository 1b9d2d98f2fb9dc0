#pragma once
// The sockets the page registry commands answer: WsRegistryEntry (and its
// unified form tagged with the target) and the reading of one evaluation
// of the registry status script into a growing list of entries.
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::presentation::commands {

struct WsRegistryEntry {
  std::optional<std::string> target_id;  // set in the unified (all targets) list only
  std::string request_id;
  std::string pattern_name;
  std::string url;
  std::int32_t ready_state = 0;
  std::string ready_state_text;
  std::optional<std::uint64_t> buffered_amount;

  // targetId (when set), requestId, patternName, url, readyState,
  // readyStateText, bufferedAmount, in that order.
  boost::json::value to_json() const;
};

// Adds the sockets of one answer (`result`.`value`.`sockets`) in ascending
// byte order of their keys. A key already in `entries` is skipped (the first
// sighting wins), and so is a socket without a text `url` or with a
// `readyState` that is not a 64-bit integer. An answer without sockets adds
// nothing.
void collect_registry_sockets(const boost::json::value& answer, const std::optional<std::string>& target_id,
                              std::vector<WsRegistryEntry>& entries);

// {count, entries} in that order.
boost::json::value registry_result(const std::vector<WsRegistryEntry>& entries);

}  // namespace sorn_lib::presentation::commands
