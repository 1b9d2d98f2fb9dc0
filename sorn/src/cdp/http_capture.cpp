/*
 * Tracks HTTP responses across three Network events through the shared pending_requests map, keyed
 * by request id. requestWillBeSent adds an entry when the strategy's HTTP filter matches.
 * loadingFinished takes the entry out, fetches the body on the page's session through the CDP
 * manager, passes it to parse_http and emits parse_result. loadingFailed only takes the entry out.
 * Entries are removed when they are taken, so a request id is fetched at most once, and a finish
 * for an untracked id does nothing.
 */
#include "sorn/src/cdp/http_capture.hpp"

#include "sorn/src/analyzer/http/static_asset_filter.hpp"
#include "sorn/src/cdp/event_params.hpp"
#include "sorn/src/cdp/frontend_events.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <boost/json/object.hpp>

namespace sorn_lib::cdp {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using analyzer::strategy::ParserType;

// Shares the event loop's log target, so these lines appear together with the loop's own.
constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

asio::awaitable<void> on_request_will_be_sent(const CdpEvent& event, const EventHandles& handles) {
  const json::value* params = as_pointer(event.params);
  const auto request_id = text_member(params, "requestId");
  const json::value* request = object_member(params, "request");
  const auto url = text_member(request, "url");
  // A request with an empty URL is dropped in the same way as one with no URL.
  if (!request_id || request == nullptr || !url || url->empty()) co_return;
  // The static-asset check runs before the strategy lock is awaited, so ignored URLs never wait on
  // the manager.
  if (analyzer::http::is_ignored_url(*url)) co_return;

  // The read lock stays held until return, across the filter match.
  auto manager = co_await handles.strategy_manager->read();
  auto match = manager->strategy().match_http_filter(*url);
  if (!match) {
    SORN_LOG_TRACE(kTarget, "[EventLoop] URL filtered by strategy: {}", sorn::log::redact_session_ids(*url));
    co_return;
  }
  // Member by member: GCC 12 mishandles braced temporaries inside coroutines.
  PendingHttpRequest tracked;
  tracked.url = std::string(*url);
  tracked.filter_name = match->name;
  tracked.session_id = event.session_id;
  {
    auto pending = co_await handles.pending_requests->write();
    // A second requestWillBeSent with the same id replaces the earlier entry, so only the latest
    // URL and filter are kept.
    pending->insert_or_assign(std::string(*request_id), std::move(tracked));
  }
  SORN_LOG_DEBUG(kTarget, "[EventLoop] HTTP request tracked (filter: {}): {}", match->name, sorn::log::redact_session_ids(*url));
}

asio::awaitable<std::optional<PendingHttpRequest>> take_pending(const EventHandles& handles,
                                                                const std::string& request_id) {
  auto pending = co_await handles.pending_requests->write();
  // The entry is removed under the write lock, so when two events race for one id only one
  // receives it and the other gets nullopt.
  auto node = pending->extract(request_id);
  if (node.empty()) co_return std::nullopt;
  co_return std::move(node.mapped());
}

// Built outside the coroutine: GCC 12 mishandles JSON temporaries inside one.
json::value body_request(const std::string& request_id) {
  json::object params;
  params["requestId"] = request_id;
  return params;
}

// Shows the optional error as Some(...) or None for the debug line.
std::string debug_error(const std::optional<CdpError>& error) {
  return error ? "Some(" + debug_string(*error) + ")" : "None";
}

asio::awaitable<void> on_loading_finished(const CdpEvent& event, const EventHandles& handles) {
  const auto request_id = text_member(as_pointer(event.params), "requestId");
  if (!request_id) co_return;
  const std::string id(*request_id);
  auto request = co_await take_pending(handles, id);
  if (!request) co_return;
  SORN_LOG_DEBUG(kTarget, "[EventLoop] loadingFinished: {} (pending found)", sorn::log::redact_session_ids(request->url));
  // The body can only be asked for on a session, so an entry without one is dropped here; it was
  // already removed from the map.
  if (!request->session_id) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] No session_id for request: {}", sorn::log::redact_session_ids(request->url));
    co_return;
  }

  // The manager slot may be empty, for example before a manager is set, and then the body is not
  // fetched.
  auto slot = co_await handles.cdp_manager->read();
  if (!slot->has_value()) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] No CDP manager for: {}", sorn::log::redact_session_ids(request->url));
    co_return;
  }
  CdpManager cdp = **slot;  // copies share one state; the read lock stays held
  std::optional<json::value> params = body_request(id);
  std::string method = "Network.getResponseBody";
  // A transport failure arrives as the reply's error; a protocol error from the browser arrives as
  // a reply without a result.
  auto reply = co_await cdp.send_to_session(*request->session_id, std::move(method), std::move(params));
  if (!reply) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] getResponseBody failed for {}: {}", sorn::log::redact_session_ids(request->url), reply.error().display());
    co_return;
  }
  if (!reply->result) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] No result in response for: {} (error: {})", sorn::log::redact_session_ids(request->url),
                   debug_error(reply->error));
    co_return;
  }
  const auto body = text_member(&*reply->result, "body");
  if (!body) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] No body in response for: {}", sorn::log::redact_session_ids(request->url));
    co_return;
  }
  // The base64 flag is not read: a binary body reaches the strategy as its base64 text.
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Got body for {}: {} bytes", sorn::log::redact_session_ids(request->url), body->size());

  // The strategy is read again here and may have changed since the request was tracked;
  // filter_name still names the filter that matched then.
  auto strategies = co_await handles.strategy_manager->read();
  const auto payload = analyzer::strategy::PayloadData::from_view(*body);
  auto result = strategies->strategy().parse_http(request->filter_name, request->url, payload);
  if (!result) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] Strategy returned None for: {}", sorn::log::redact_session_ids(request->url));
    co_return;
  }
  // Any parser type other than http is reported as "ws".
  emit_parse_result(*handles.app, result->parser_type == ParserType::http ? "http" : "ws", result->strategy_type,
                    result->url, result->content_length, result->details, result->timestamp);
  SORN_LOG_DEBUG(kTarget, "[EventLoop] HTTP parsed (filter: {}): {}", request->filter_name, sorn::log::redact_session_ids(request->url));
}

// A failed or cancelled request never finishes loading; without this its
// entry would stay until the loop ends.
asio::awaitable<void> on_loading_failed(const CdpEvent& event, const EventHandles& handles) {
  const auto request_id = text_member(as_pointer(event.params), "requestId");
  if (!request_id) co_return;
  co_await take_pending(handles, std::string(*request_id));
}

}  // namespace

// Other methods do nothing, so the dispatcher can pass every Network event here.
asio::awaitable<void> handle_http_event(const CdpEvent& event, const EventHandles& handles) {
  if (event.method == "Network.requestWillBeSent") co_await on_request_will_be_sent(event, handles);
  else if (event.method == "Network.loadingFinished") co_await on_loading_finished(event, handles);
  else if (event.method == "Network.loadingFailed") co_await on_loading_failed(event, handles);
}

}  // namespace sorn_lib::cdp
