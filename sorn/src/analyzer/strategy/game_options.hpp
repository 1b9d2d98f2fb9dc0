#pragma once
// The ten options both game strategies (prog, evo) share: their schema, their
// current values and the rules that apply an option map. The signal-server
// side effects belong to each strategy and run through the hooks, at the
// point of the fixed key order where they happen.
#include "sorn/src/analyzer/strategy/definition.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::analyzer::strategy {

// A JSON number as a port: a non-negative integer unchanged, any other number
// truncated toward zero (negatives 0, beyond u64 its maximum); accepted only
// within 1024..65535.
std::optional<std::uint16_t> port_from_json(const boost::json::value& value);

struct GameOptions {
  std::string shoe_display_type = "bigRoad";
  bool udp_enabled = false;
  std::uint16_t udp_port = 6001;
  std::string udp_target_host = "127.0.0.1";
  bool ws_broadcast_enabled = false;
  std::uint16_t ws_broadcast_port = 9001;
  bool automation_enabled = false;
  std::string automation_cron;
  std::string automation_workflow;
  std::string automation_concurrency = "skip_new";

  struct Hooks {
    // Right after `ws_broadcast_enabled` was stored (port not yet applied).
    std::function<void(bool enabled)> broadcast_enabled;
    // After a new `ws_broadcast_port` was stored while broadcasting is on.
    std::function<void(std::uint16_t new_port)> broadcast_port_changed;
  };

  // The ten option definitions in display order (ws_broadcast_enabled is
  // advertised true whatever the field starts with).
  static std::vector<OptionDefinition> definitions();

  boost::json::object to_map() const;
  // Applies the known keys in their fixed order; values of another type or
  // outside their range are skipped silently. Each update logs at info level
  // "{tag} ..." under `log_target`.
  void apply(const boost::json::object& options, std::string_view tag, std::string_view log_target,
             const Hooks& hooks = {});
};

}  // namespace sorn_lib::analyzer::strategy
