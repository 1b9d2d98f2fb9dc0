/*
 * Reconciles the WebSocket instance registry with the browser. It copies the CDP manager under the
 * slot's read lock, lists Chrome's targets, and passes their ids to close_stale_ws_instances,
 * which closes the sockets of targets no longer present. A missing manager ends the sync silently.
 */
#include "sorn/src/cdp/ws_sync.hpp"

#include "common/log/log.hpp"

namespace sorn_lib::cdp {
namespace {
constexpr const char* kTarget = "sorn_lib::cdp::event_loop";
}

boost::asio::awaitable<void> sync_ws_instances(SharedCdpManagerSlot cdp_manager,
                                               std::shared_ptr<analyzer::websocket::WsInstanceManager> registry) {
  auto slot = co_await cdp_manager->read();
  if (!slot->has_value()) co_return;
  CdpManager manager = **slot;
  auto listed = co_await manager.cdp_get_targets_checked();
  if (!listed) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Failed to get targets for sync: {}", listed.error().debug());
    co_return;
  }
  // The request succeeded but produced no list; closing against an empty live set would drop every
  // socket.
  if (!listed->has_value()) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Target list unreadable, WS instance sync skipped");
    co_return;
  }
  std::vector<std::string> live;
  live.reserve((*listed)->size());
  for (const auto& target : **listed) live.push_back(target.target_id);
  SORN_LOG_INFO(kTarget, "[EventLoop] Syncing WS instances with {} Chrome targets", live.size());
  co_await registry->close_stale_ws_instances(std::move(live));
}

}  // namespace sorn_lib::cdp
