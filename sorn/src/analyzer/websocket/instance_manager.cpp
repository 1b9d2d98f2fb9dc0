#include "sorn/src/analyzer/websocket/instance_manager.hpp"

namespace sorn_lib::analyzer::websocket {

boost::asio::awaitable<std::vector<WsInstance>> WsInstanceManager::get_active_ws_instances() {
  auto guard = co_await instances_.read();
  std::vector<WsInstance> active;
  for (const auto& [request_id, instance] : *guard)
    if (instance.status == WsStatus::open) active.push_back(instance);
  co_return active;
}

}  // namespace sorn_lib::analyzer::websocket
