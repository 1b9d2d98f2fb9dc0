#pragma once
// Brings the page socket registry back in line with the browser after a
// target went away: Chrome's current target list decides which connected
// sockets are stale; those are closed and every closed socket is dropped.
// A target list that cannot be read skips the sync (with a warning) rather
// than closing every socket.
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace sorn_lib::cdp {

boost::asio::awaitable<void> sync_ws_instances(SharedCdpManagerSlot cdp_manager,
                                               std::shared_ptr<analyzer::websocket::WsInstanceManager> registry);

}  // namespace sorn_lib::cdp
