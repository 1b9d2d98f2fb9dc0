#pragma once
// WsInstanceManager: the page WebSockets the capture follows, keyed by the
// DevTools request id, in one map behind one async reader-writer lock.
// Copies of a handle share the map (hold it by std::shared_ptr). Every
// operation waits only for that lock and never holds it across anything
// else, so it takes part in no lock cycle; callers receive copies.
#include "common/async/rw_lock.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorn_lib::analyzer::websocket {

enum class WsStatus : std::uint8_t { Connecting = 0, Connected = 1, Closed = 2 };

struct WsInstance {
  std::string request_id;
  std::string target_id;  // page or frame target whose session reported the socket
  std::string url;
  WsStatus status = WsStatus::Connecting;
  std::uint64_t message_count = 0;
  std::optional<double> last_activity;  // timestamp of the last frame, seconds as Chrome reports it
  std::string filter;                   // the strategy WebSocket filter the URL matched
  // Execution context holding the page's socket object when it lives in an
  // iframe; absent means the page's main context.
  std::optional<std::int64_t> context_id;
  // Numbers the registry's connections: a socket that connected later has a
  // higher one (0 until it connected).
  std::uint64_t connected_order = 0;
};

WsInstance new_ws_instance(std::string request_id, std::string target_id, std::string url, std::string filter);

// Of `sockets`, the one that connected last among those whose filter is
// `filter`: which one is chosen never depends on the registry's order.
std::optional<WsInstance> latest_connected(std::vector<WsInstance> sockets, std::string_view filter);

class WsInstanceManager {
 public:
  explicit WsInstanceManager(sorn::async::Executor ex) : instances_(std::move(ex)) {}

  // Stores a fresh Connecting record, replacing one under the same id.
  boost::asio::awaitable<void> register_ws_instance(std::string request_id, std::string target_id, std::string url,
                                                    std::string filter);
  // The next four change nothing for an unknown request id.
  boost::asio::awaitable<void> mark_ws_connected(std::string request_id);
  boost::asio::awaitable<void> mark_ws_closed(std::string request_id);
  boost::asio::awaitable<void> record_ws_activity(std::string request_id, double timestamp);
  boost::asio::awaitable<void> set_ws_context_id(std::string request_id, std::int64_t context_id);

  boost::asio::awaitable<std::optional<WsInstance>> get_ws_instance(std::string request_id);
  // Connected records only, in the map's (unspecified) order.
  boost::asio::awaitable<std::vector<WsInstance>> get_active_ws_instances();
  boost::asio::awaitable<std::size_t> count_connected_ws_instances();
  boost::asio::awaitable<void> clear_ws_instances();

  // Connected records of targets not in `live_target_ids` become Closed,
  // then every Closed record is dropped.
  boost::asio::awaitable<void> close_stale_ws_instances(std::vector<std::string> live_target_ids);
  // Drops every record of the target, whatever its status.
  boost::asio::awaitable<void> remove_by_target(std::string target_id);

 private:
  using Map = std::unordered_map<std::string, WsInstance>;
  sorn::async::RwLock<Map> instances_;
  std::uint64_t connections_ = 0;  // changed only under the write lock
};

}  // namespace sorn_lib::analyzer::websocket
