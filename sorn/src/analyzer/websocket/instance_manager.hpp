#pragma once
// The shared map of the page WebSockets the capture follows, by DevTools
// request id, behind an async reader-writer lock.
#include "common/async/rw_lock.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorn_lib::analyzer::websocket {

enum class WsStatus { open, closed };

struct WsInstance {
  std::string request_id;  // also the key of the page-side registry entry
  std::string target_id;   // page or frame target that opened the socket
  std::string url;
  std::string filter;      // name of the strategy WebSocket filter that matched
  std::optional<std::int64_t> execution_context_id;  // once the page-side entry was found
  WsStatus status = WsStatus::open;
};

class WsInstanceManager {
 public:
  using Map = std::unordered_map<std::string, WsInstance>;

  explicit WsInstanceManager(sorn::async::Executor ex) : instances_(std::move(ex)) {}

  sorn::async::RwLock<Map>& instances() { return instances_; }

  // Copies of every open instance, in the map's order; empty when none.
  boost::asio::awaitable<std::vector<WsInstance>> get_active_ws_instances();

 private:
  sorn::async::RwLock<Map> instances_;
};

}  // namespace sorn_lib::analyzer::websocket
