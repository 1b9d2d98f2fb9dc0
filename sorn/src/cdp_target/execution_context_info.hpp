#pragma once
// One execution context of a target, as Runtime.executionContextCreated
// reports it.
#include <cstdint>
#include <string>

namespace sorn_lib::cdp_target {

struct ExecutionContextInfo {
  std::int64_t context_id = 0;
  std::string frame_id;    // empty when not reported
  std::string origin;      // empty when not reported
  bool is_default = true;  // a frame's default context (also when not reported)

  bool operator==(const ExecutionContextInfo&) const = default;
};

}  // namespace sorn_lib::cdp_target
