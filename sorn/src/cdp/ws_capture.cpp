/*
 * Handles each WebSocket network event for the event loop. A creation event first starts a
 * detached finalize task for the new socket, then the event's session is mapped to a target id.
 * The WsHandler then processes the event with the given strategy, and each result it reports goes
 * through a sink that emits parse_result to the app. The one-argument overload takes the strategy
 * manager's fast read lock and holds it until handling ends.
 */
#include "sorn/src/cdp/ws_capture.hpp"

#include "sorn/src/analyzer/websocket/lock_fast.hpp"
#include "sorn/src/cdp/event_params.hpp"
#include "sorn/src/cdp/frontend_events.hpp"
#include "sorn/src/cdp/ws_finalize.hpp"

#include "common/async/serial_executor.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

namespace sorn_lib::cdp {
namespace {

namespace asio = boost::asio;
using analyzer::strategy::ParserType;

constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

// Renders an optional text as Some("...") or None for log lines, quoting the text the way
// debug_quoted does.
template <class T>
std::string debug_optional_text(const std::optional<T>& text) {
  return text ? "Some(" + debug_quoted(*text) + ")" : "None";
}

asio::awaitable<void> on_created(const CdpEvent& event, const EventHandles& handles) {
  SORN_LOG_INFO(kTarget, "[EventLoop] ★ webSocketCreated event received");
  if (!event.params) co_return;
  const auto request_id = text_member(as_pointer(event.params), "requestId");
  const auto url = text_member(as_pointer(event.params), "url");
  // The url is passed through redact_session_ids before it is logged. requestId and the session id
  // are logged as they are.
  SORN_LOG_INFO(kTarget, "[EventLoop]   requestId={}, url={}, session_id={}", debug_optional_text(request_id),
                debug_optional_text(url ? std::optional(sorn::log::redact_session_ids(*url)) : std::nullopt),
                debug_optional_text(event.session_id));
  // Both requestId and url must be text members; if either is missing or of another type, no
  // finalize task is started.
  if (!request_id || !url) co_return;
  // The task is detached and runs on a serial executor made from the current one, so this handler
  // does not wait for it to finish.
  asio::co_spawn(sorn::async::serial_executor(co_await asio::this_coro::executor),
                 finalize_ws_instance(handles.app, std::string(*request_id), std::string(*url), event.session_id,
                                      handles.cdp_manager, handles.target_manager,
                                      handles.ws_handler->instance_manager()),
                 asio::detached);
}

}  // namespace

asio::awaitable<void> handle_websocket_event(const CdpEvent& event, const EventHandles& handles) {
  // The guard from read_fast lives until the inner call returns, so the strategy reference stays
  // valid for the whole handling.
  auto manager = co_await analyzer::websocket::read_fast(*handles.strategy_manager);
  co_await handle_websocket_event(event, handles, manager->strategy());
}

asio::awaitable<void> handle_websocket_event(const CdpEvent& event, const EventHandles& handles,
                                             const analyzer::strategy::ParseStrategy& strategy) {
  SORN_LOG_DEBUG(kTarget, "[EventLoop] WS event received: {}", event.method);
  // Stays empty for every event except a creation event whose session maps to a known target, and
  // is passed to the handler empty in that case.
  std::string target_id;
  if (event.method == "Network.webSocketCreated") {
    co_await on_created(event, handles);
    // Only a new socket is registered under its target.
    if (event.session_id) {
      if (auto found = co_await handles.target_manager->get_target_id_by_session(*event.session_id))
        target_id = std::move(*found);
    }
  }

  // The event is written from the result before the store takes it over.
  std::string url;
  // The sink captures url by reference. It copies result.url only when debug logging is enabled
  // for this target, and if several results come in, the last one wins.
  const analyzer::websocket::WsHandler::ResultSink emit = [&](const analyzer::strategy::StrategyParseResult& result) {
    // The parser type is reported as "http" for the http parser and "ws" for every other parser
    // type.
    emit_parse_result(*handles.app, result.parser_type == ParserType::http ? "http" : "ws", result.strategy_type,
                      result.url, result.content_length, result.details, result.timestamp);
    if (sorn::log::enabled(sorn::log::Level::debug, kTarget)) url = result.url;
  };
  // false means the handler filtered the event or found no instance for it. Results emitted before
  // it returned have already left through the sink.
  const bool parsed = co_await handles.ws_handler->handle_event(event, std::move(target_id), strategy, emit);
  if (!parsed) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] WS event not parsed: {} (filtered or no instance)", event.method);
    co_return;
  }
  SORN_LOG_DEBUG(kTarget, "[EventLoop] WS parse result: {}", sorn::log::redact_session_ids(url));
}

}  // namespace sorn_lib::cdp
