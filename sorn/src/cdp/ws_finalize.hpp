#pragma once
// Binding a page WebSocket to its DevTools request id. The page's
// interceptor parks each new socket in window.__wsPending; the binding task
// evaluates the finalize script, which moves it into window.__wsRegistry
// under the request id: first in the target's main context, then in each
// iframe context, then after a heap and globals search (queryObjects and the
// search script) once more in the main context. A bound socket is announced
// with ws:registry_updated; one bound in an iframe records that context.
#include "common/shell/event_sink.hpp"
#include "sorn/src/analyzer/websocket/instance_manager.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/cdp_target/target_manager.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::cdp {

// Spawned (not awaited) for every Network.webSocketCreated with a request
// id and a URL. Holds the cdp_manager slot's read lock until it ends.
boost::asio::awaitable<void> finalize_ws_instance(std::shared_ptr<sorn::shell::EventSink> app, std::string request_id,
                                                  std::string url, std::optional<std::string> session_id,
                                                  SharedCdpManagerSlot cdp_manager,
                                                  std::shared_ptr<cdp_target::TargetManager> targets,
                                                  std::shared_ptr<analyzer::websocket::WsInstanceManager> registry);

// The finalize script with the URL and request id inserted as single-quoted
// JavaScript literals.
std::string finalize_pending_script(std::string_view request_id, std::string_view url);

// Backslash, single quote and double quote escaped with a backslash, and the
// line terminators (\n, \r, U+2028, U+2029) written as escapes, so the text
// stays one literal.
std::string escape_js_string(std::string_view text);

}  // namespace sorn_lib::cdp
