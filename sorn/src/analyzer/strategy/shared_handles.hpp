#pragma once
// The shared handles the StrategyManager hands to every strategy it makes.
// Declared here without their definitions so strategy headers stay light.
#include <memory>
#include <optional>

namespace sorn::shell {
class EventSink;
}
namespace sorn::async {
template <class T>
class RwLock;
}
namespace sorn_lib::cdp {
class CdpManager;
}
namespace sorn_lib::analyzer::websocket {
class WsResultStore;
class WsInstanceManager;
}  // namespace sorn_lib::analyzer::websocket

namespace sorn_lib::analyzer::strategy {

struct UserProfile;

// The application handle: strategies emit front-end events through it.
using AppHandle = std::shared_ptr<sorn::shell::EventSink>;
// The `cdp_manager` slot of AppState itself (not its content), so a strategy
// sees a manager that is connected after the strategy was made. The same type
// as cdp::SharedCdpManagerSlot (sorn/src/cdp/cdp_slot.hpp).
using CdpSlot = std::shared_ptr<sorn::async::RwLock<std::optional<sorn_lib::cdp::CdpManager>>>;
using ResultStoreHandle = std::shared_ptr<sorn_lib::analyzer::websocket::WsResultStore>;
using InstanceManagerHandle = std::shared_ptr<sorn_lib::analyzer::websocket::WsInstanceManager>;
using UserProfileSlot = std::shared_ptr<sorn::async::RwLock<std::optional<UserProfile>>>;

}  // namespace sorn_lib::analyzer::strategy
