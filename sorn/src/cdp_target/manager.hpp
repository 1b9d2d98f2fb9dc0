#pragma once
// The registry of targets, sessions and execution contexts; it guards its
// own insides. Starts empty.
namespace sorn_lib::cdp_target {

class TargetManager {};

}  // namespace sorn_lib::cdp_target
