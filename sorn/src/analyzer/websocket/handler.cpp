/*
 * Turns DevTools Network.webSocket* events into registry updates and strategy results. A socket is
 * followed only when its creation URL passes both the shared URL filter and the strategy's WS
 * filter. The filter name chosen then is stored with the socket and handed back to the strategy
 * for every later frame. Frames of unregistered sockets are ignored. Received frames must also
 * pass the message filter, while sent frames go to parse_ws_sent unfiltered. Frames found in the
 * registry are counted whether or not they are parsed, and each parsed result goes to the optional
 * sink and is then moved into the result store.
 */
#include "sorn/src/analyzer/websocket/handler.hpp"

#include "sorn/src/analyzer/websocket/lock_fast.hpp"
#include "sorn/src/analyzer/websocket/payload_decode.hpp"
#include "sorn/src/cdp/event_params.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

namespace sorn_lib::analyzer::websocket {
namespace {

constexpr const char* kTarget = "sorn_lib::analyzer::websocket::handler";

// The first `count` characters (UTF-8 code points) of `text`.
std::string_view preview(std::string_view text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;  // continuation byte
    // Only lead bytes are counted, and the prefix ends just before lead byte number count+1. So
    // preview("héllo", 2) is "hé", and a count of 0 gives an empty view.
    if (chars++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace

WsHandler::WsHandler(sorn::async::Executor ex)
    : instance_manager_(std::make_shared<WsInstanceManager>(ex)),
      url_filter_(std::make_shared<sorn::async::RwLock<UrlFilter>>(ex, new_url_filter())),
      result_store_(std::make_shared<WsResultStore>(ex)) {}

boost::asio::awaitable<void> WsHandler::push_ws_result(strategy::StrategyParseResult result) {
  co_await result_store_->push_ws_result(std::move(result), WsResultStore::kCaptureLimit);
}

boost::asio::awaitable<std::optional<strategy::StrategyParseResult>> WsHandler::handle_event(
    const cdp::CdpEvent& event, std::string target_id, const strategy::ParseStrategy& strategy) {
  std::optional<strategy::StrategyParseResult> copy;
  // The sink copies the result because the store takes the original by move right afterwards.
  const ResultSink keep = [&copy](const strategy::StrategyParseResult& result) { copy = result; };
  co_await handle_event(event, std::move(target_id), strategy, keep);
  co_return copy;
}

boost::asio::awaitable<bool> WsHandler::handle_event(const cdp::CdpEvent& event, std::string target_id,
                                                     const strategy::ParseStrategy& strategy,
                                                     const ResultSink& on_result) {
  // Events without an object params carry nothing to act on.
  const boost::json::value* params = cdp::as_pointer(event.params);
  if (params == nullptr) co_return false;
  const auto request_id = cdp::text_member(params, "requestId");
  const std::string_view method = event.method;

  if (method == "Network.webSocketCreated") {
    const auto url = cdp::text_member(params, "url");
    if (!request_id || !url) co_return false;
    bool followed = false;
    {
      // The block ends the read lock before the awaits below, so registration never waits while
      // holding the URL filter.
      auto filter = co_await read_fast(*url_filter_);
      followed = filter->url_matches_any(*url);
    }
    if (!followed) co_return false;
    auto match = strategy.match_ws_filter(*url);
    if (!match) {
      SORN_LOG_DEBUG(kTarget, "[WsHandler] WS URL filtered by strategy: {}", sorn::log::redact_session_ids(*url));
      co_return false;
    }
    // The strategy's filter name is stored with the socket, and on_frame passes it back as the
    // filter argument of parse_ws and parse_ws_sent.
    const std::string filter_name = match->name;
    co_await instance_manager_->register_ws_instance(std::string(*request_id), target_id, std::string(*url),
                                                     filter_name);
    SORN_LOG_DEBUG(kTarget, "[WsHandler] WebSocket created (filter: {}, target: {}): {} -> {}", filter_name,
                   target_id, *request_id, sorn::log::redact_session_ids(*url));
    // Lifecycle events never produce a result; only on_frame can return true.
    co_return false;
  }
  if (method == "Network.webSocketHandshakeResponseReceived") {
    if (!request_id) co_return false;
    // The registry ignores a handshake for an unregistered id.
    co_await instance_manager_->mark_ws_connected(std::string(*request_id));
    SORN_LOG_DEBUG(kTarget, "WebSocket connected: {}", *request_id);
    co_return false;
  }
  if (method == "Network.webSocketFrameReceived") co_return co_await on_frame(event, true, strategy, on_result);
  if (method == "Network.webSocketFrameSent") co_return co_await on_frame(event, false, strategy, on_result);
  if (method == "Network.webSocketFrameError") {
    const auto message = cdp::text_member(params, "errorMessage");
    if (!request_id || !message) co_return false;
    SORN_LOG_WARN(kTarget, "WebSocket error for {}: {}", *request_id, *message);
    // A frame error closes the socket's entry, which stays in the registry until the stale sweep
    // erases closed entries.
    co_await instance_manager_->mark_ws_closed(std::string(*request_id));
    co_return false;
  }
  if (method == "Network.webSocketClosed") {
    if (!request_id) co_return false;
    co_await instance_manager_->mark_ws_closed(std::string(*request_id));
    SORN_LOG_DEBUG(kTarget, "WebSocket closed: {}", *request_id);
  }
  co_return false;
}

boost::asio::awaitable<bool> WsHandler::on_frame(const cdp::CdpEvent& event, bool received,
                                                 const strategy::ParseStrategy& strategy,
                                                 const ResultSink& on_result) {
  const boost::json::value* params = cdp::as_pointer(event.params);
  const auto request_id = cdp::text_member(params, "requestId");
  const auto payload = cdp::text_member(cdp::object_member(params, "response"), "payloadData");
  if (!request_id || !payload) co_return false;
  // A missing timestamp is recorded as 0.0.
  const double timestamp = cdp::number_member(params, "timestamp").value_or(0.0);

  if (received)
    SORN_LOG_DEBUG(kTarget, "[WsHandler] Frame received - requestId: {}, payload preview: {}", *request_id,
                   preview(*payload, 100));
  else
    SORN_LOG_DEBUG(kTarget, "[WsHandler] Frame sent - requestId: {}, payload preview: {}", *request_id,
                   preview(*payload, 100));

  std::string id(*request_id);
  auto instance = co_await instance_manager_->get_ws_instance(id);
  if (!instance) {
    // Sockets created before capture began, or rejected at creation, have no entry, so their
    // frames are neither counted nor parsed.
    if (received) SORN_LOG_DEBUG(kTarget, "[WsHandler] No instance for request_id: {} (late attach), skipping", id);
    co_return false;
  }

  // The frame's own text is read in place; only an unpacked one is new.
  const auto unpacked = unpack_ws_payload(*payload);
  // text views either the unpacked copy or the event's payload, and both live until the coroutine
  // returns.
  const std::string_view text = unpacked ? std::string_view(*unpacked) : *payload;
  if (received) {
    bool passes = false;
    {
      auto filter = co_await read_fast(*url_filter_);
      // Only received frames face the message filter.
      passes = filter->check_ws_message_filter(text);
    }
    if (!passes) {
      // A filtered-out frame still counts as activity on its socket.
      co_await instance_manager_->record_ws_activity(std::move(id), timestamp);
      SORN_LOG_DEBUG(kTarget, "[WsHandler] Message filtered out for: {}", sorn::log::redact_session_ids(instance->url));
      co_return false;
    }
  }

  // The strategy first: its signals leave before the bookkeeping below.
  const auto data = strategy::PayloadData::from_view(text);
  // instance is a copy taken from the registry, so url and filter stay readable even if the entry
  // is closed or removed meanwhile.
  auto result = received ? strategy.parse_ws(instance->filter, instance->url, data)
                         : strategy.parse_ws_sent(instance->filter, instance->url, data);
  // The frame is counted after parsing, whether or not the strategy returned a result. id is moved
  // here and is not used again.
  co_await instance_manager_->record_ws_activity(std::move(id), timestamp);
  if (!result) {
    if (received)
      SORN_LOG_DEBUG(kTarget, "[WsHandler] Strategy returned None for: {} (filter: {})", sorn::log::redact_session_ids(instance->url),
                     instance->filter);
    co_return false;
  }
  // The sink sees the result before push_ws_result moves it into the store.
  if (on_result) on_result(*result);
  co_await push_ws_result(std::move(*result));
  if (received)
    SORN_LOG_DEBUG(kTarget, "[WsHandler] Parsed WS message (filter: {}): {}", instance->filter, sorn::log::redact_session_ids(instance->url));
  else
    SORN_LOG_DEBUG(kTarget, "[WsHandler] Parsed WS sent (filter: {}): {}", instance->filter, sorn::log::redact_session_ids(instance->url));
  co_return true;
}

}  // namespace sorn_lib::analyzer::websocket
