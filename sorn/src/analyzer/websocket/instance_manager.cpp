/*
 * Keeps the registry of followed WebSockets, a map from CDP request id to WsInstance, behind an
 * async read-write lock that each method holds for just its own step. A socket enters at
 * registration, is numbered when first marked connected, gathers a message count and a last
 * timestamp, and is then marked closed. Entries leave only through the stale sweep (closed ones),
 * remove_by_target or clear. Readers get copies, so a returned WsInstance does not follow later
 * changes. Every mutator ignores ids that are not in the map.
 */
#include "sorn/src/analyzer/websocket/instance_manager.hpp"

#include "sorn/src/analyzer/websocket/lock_fast.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <algorithm>

namespace sorn_lib::analyzer::websocket {
namespace {
constexpr const char* kTarget = "sorn_lib::analyzer::websocket::instance_manager";
}

WsInstance new_ws_instance(std::string request_id, std::string target_id, std::string url, std::string filter) {
  WsInstance instance;
  instance.request_id = std::move(request_id);
  instance.target_id = std::move(target_id);
  instance.url = std::move(url);
  instance.filter = std::move(filter);
  return instance;
}

// Picks the socket with the highest connected_order among those with the given filter, whatever
// its status. On a tie the earlier one in the vector is kept, and none is returned when no socket
// has the filter.
std::optional<WsInstance> latest_connected(std::vector<WsInstance> sockets, std::string_view filter) {
  std::optional<WsInstance> latest;
  for (auto& socket : sockets)
    if (socket.filter == filter && (!latest || socket.connected_order > latest->connected_order))
      latest = std::move(socket);
  return latest;
}

boost::asio::awaitable<void> WsInstanceManager::register_ws_instance(std::string request_id, std::string target_id,
                                                                     std::string url, std::string filter) {
  // Built from copies because request_id is still needed as the key, and all four strings are
  // needed for the log.
  WsInstance instance = new_ws_instance(request_id, target_id, url, filter);
  {
    auto map = co_await write_fast(instances_);
    // A second registration under the same id replaces the entry, which resets its status and
    // counters.
    map->insert_or_assign(request_id, std::move(instance));
  }
  SORN_LOG_DEBUG(kTarget, "WebSocket registered (filter: {}, target: {}): {} -> {}", filter, target_id, request_id,
                 sorn::log::redact_session_ids(url));
}

boost::asio::awaitable<void> WsInstanceManager::mark_ws_connected(std::string request_id) {
  auto map = co_await write_fast(instances_);
  auto it = map->find(request_id);
  if (it == map->end()) co_return;
  // The number is taken only on the transition into Connected, so a repeated handshake keeps its
  // place. A socket that closed and connected again gets a new, higher number, since connections_
  // counts 1, 2, 3 over the manager's life.
  if (it->second.status != WsStatus::Connected) it->second.connected_order = ++connections_;
  it->second.status = WsStatus::Connected;
  SORN_LOG_DEBUG(kTarget, "WebSocket connected: {}", request_id);
}

boost::asio::awaitable<void> WsInstanceManager::mark_ws_closed(std::string request_id) {
  auto map = co_await write_fast(instances_);
  auto it = map->find(request_id);
  if (it == map->end()) co_return;
  // The entry stays in the map; close_stale_ws_instances erases closed entries later.
  it->second.status = WsStatus::Closed;
  SORN_LOG_DEBUG(kTarget, "WebSocket closed: {}", request_id);
}

boost::asio::awaitable<void> WsInstanceManager::record_ws_activity(std::string request_id, double timestamp) {
  auto map = co_await write_fast(instances_);
  auto it = map->find(request_id);
  if (it == map->end()) co_return;
  it->second.message_count += 1;
  // Overwritten even with 0.0, the value on_frame uses for a missing timestamp.
  it->second.last_activity = timestamp;
}

boost::asio::awaitable<void> WsInstanceManager::set_ws_context_id(std::string request_id, std::int64_t context_id) {
  auto map = co_await write_fast(instances_);
  auto it = map->find(request_id);
  if (it == map->end()) co_return;
  it->second.context_id = context_id;
  SORN_LOG_INFO(kTarget, "WebSocket context_id set: {} -> {}", request_id, context_id);
}

boost::asio::awaitable<std::optional<WsInstance>> WsInstanceManager::get_ws_instance(std::string request_id) {
  auto map = co_await read_fast(instances_);
  auto it = map->find(request_id);
  if (it == map->end()) co_return std::nullopt;
  // Returns a copy of the entry, not a reference into the locked map.
  co_return it->second;
}

boost::asio::awaitable<std::vector<WsInstance>> WsInstanceManager::get_active_ws_instances() {
  auto map = co_await read_fast(instances_);
  std::vector<WsInstance> active;
  for (const auto& [request_id, instance] : *map)
    if (instance.status == WsStatus::Connected) active.push_back(instance);
  co_return active;
}

boost::asio::awaitable<std::size_t> WsInstanceManager::count_connected_ws_instances() {
  auto map = co_await read_fast(instances_);
  co_return static_cast<std::size_t>(std::count_if(
      map->begin(), map->end(), [](const auto& entry) { return entry.second.status == WsStatus::Connected; }));
}

boost::asio::awaitable<void> WsInstanceManager::clear_ws_instances() {
  auto map = co_await write_fast(instances_);
  map->clear();
}

boost::asio::awaitable<void> WsInstanceManager::close_stale_ws_instances(std::vector<std::string> live_target_ids) {
  auto map = co_await write_fast(instances_);
  const std::size_t before = map->size();
  std::size_t stale = 0;
  for (auto& [request_id, instance] : *map) {
    // Only connected sockets are checked against the live targets; sockets not yet connected are
    // left as they are.
    if (instance.status != WsStatus::Connected) continue;
    if (std::find(live_target_ids.begin(), live_target_ids.end(), instance.target_id) != live_target_ids.end())
      continue;
    SORN_LOG_INFO(kTarget, "[WsInstanceManager] Closing stale instance: request_id={}, target_id={}, filter={}",
                  instance.request_id, instance.target_id, instance.filter);
    instance.status = WsStatus::Closed;
    ++stale;
  }
  // Erases the entries just closed and any closed earlier. Example: 5 entries with 1 stale and 1
  // already closed leave 3, logged as 1 stale closed and 2 total removed.
  std::erase_if(*map, [](const auto& entry) { return entry.second.status == WsStatus::Closed; });
  const std::size_t after = map->size();
  if (stale > 0 || after != before)
    SORN_LOG_INFO(kTarget, "[WsInstanceManager] Sync complete: {} stale closed, {} total removed, {} remaining", stale,
                  before - after, after);
}

boost::asio::awaitable<void> WsInstanceManager::remove_by_target(std::string target_id) {
  auto map = co_await write_fast(instances_);
  // Removes every entry of the target, whatever its status.
  const std::size_t removed =
      std::erase_if(*map, [&](const auto& entry) { return entry.second.target_id == target_id; });
  if (removed > 0)
    SORN_LOG_INFO(kTarget, "[WsInstanceManager] Removed {} instances for target {}, {} remaining", removed, target_id,
                  map->size());
}

}  // namespace sorn_lib::analyzer::websocket
