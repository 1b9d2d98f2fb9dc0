/*
 * Routes each DevTools event by method name to a handler that updates the shared target registry
 * and execution contexts, keeps WebSocket capture state in step, and emits front-end events.
 * Target events carry their ids in `params`. Runtime events are mapped to a target through the
 * event's flat session id, which on_attached records. Handlers return quietly when a member they
 * need is missing or the session maps to no target. Registry changes are awaited before the
 * matching front-end event is emitted, so listeners see a state that is already stored.
 */
#include "sorn/src/cdp/dispatch.hpp"

#include "sorn/src/cdp/attach.hpp"
#include "sorn/src/cdp/event_params.hpp"
#include "sorn/src/cdp/frontend_events.hpp"
#include "sorn/src/cdp/http_capture.hpp"
#include "sorn/src/cdp/ws_capture.hpp"
#include "sorn/src/cdp/ws_sync.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <string_view>

namespace sorn_lib::cdp {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// The log target under which every message in this file is written.
constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

// Logging only. It runs for every method beginning "Target.target" (created, info changed,
// destroyed, crashed), and absent fields print as "-".
void trace_target_event(const CdpEvent& event) {
  SORN_LOG_INFO(kTarget, "[Target] ★ {}", event.method);
  const json::value* params = as_pointer(event.params);
  if (params == nullptr) return;
  // Events with a targetInfo object get id, type and the URL with session ids redacted; destroyed
  // and crashed events carry only a bare targetId.
  if (const json::value* info = object_member(params, "targetInfo")) {
    SORN_LOG_INFO(kTarget, "[Target]   {} | {} | {}", text_member(info, "targetId").value_or("-"),
                  text_member(info, "type").value_or("-"), sorn::log::redact_session_ids(text_member(info, "url").value_or("-")));
  } else if (const auto id = text_member(params, "targetId")) {
    SORN_LOG_INFO(kTarget, "[Target]   {}", *id);
  }
}

// Missing fields fall back to context id 0 and empty frame id and origin. A context whose
// isDefault cannot be read as a bool counts as default.
cdp_target::ExecutionContextInfo context_from(const json::value* context) {
  const json::value* aux = object_member(context, "auxData");
  cdp_target::ExecutionContextInfo info;
  info.context_id = int64_member(context, "id").value_or(0);
  info.frame_id = std::string(text_member(aux, "frameId").value_or(""));
  info.origin = std::string(text_member(context, "origin").value_or(""));
  info.is_default = bool_member(aux, "isDefault").value_or(true);
  return info;
}

// Runtime events name no target, so the event's session id is looked up in the registry. An event
// without a session id resolves to nothing.
asio::awaitable<std::optional<std::string>> target_of_session(const CdpEvent& event, const EventHandles& handles) {
  if (!event.session_id) co_return std::nullopt;
  co_return co_await handles.target_manager->get_target_id_by_session(*event.session_id);
}

// Stores the session-to-target mapping that target_of_session later relies on; an event lacking
// either id is ignored.
asio::awaitable<void> on_attached(const CdpEvent& event, const EventHandles& handles) {
  const json::value* params = as_pointer(event.params);
  const auto session = text_member(params, "sessionId");
  const auto target = text_member(object_member(params, "targetInfo"), "targetId");
  if (!session || !target) co_return;
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Target.attachedToTarget: {} -> session {}", *target, *session);
  co_await handles.target_manager->set_target_session(std::string(*target), std::string(*session));
}

asio::awaitable<void> on_info_changed(const CdpEvent& event, const EventHandles& handles) {
  const json::value* info = object_member(as_pointer(event.params), "targetInfo");
  if (info == nullptr) co_return;
  // A targetInfo that fails to parse is logged and the event dropped, leaving the registry
  // unchanged.
  auto parsed = target_info_from_value(*info);
  if (!parsed) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Failed to parse targetInfo: {}", parsed.error());
    co_return;
  }
  SORN_LOG_DEBUG(kTarget, "[EventLoop] Target info changed: {} -> {}", parsed->target_id, sorn::log::redact_session_ids(parsed->url));
  const TargetInfo target = *parsed;
  co_await handles.target_manager->upsert_target(target);
  // Emitted after the upsert completes, so a listener that queries the registry already sees the
  // new info.
  emit_target_info_changed(*handles.app, target.target_id, target.type, target.title, target.url);
}

// Destroyed and crashed share one path; `crashed` picks only the log wording and the front-end
// event.
asio::awaitable<void> on_target_gone(const CdpEvent& event, const EventHandles& handles, bool crashed) {
  const auto id = text_member(as_pointer(event.params), "targetId");
  if (!id) co_return;
  const std::string target_id(*id);
  if (crashed)
    SORN_LOG_INFO(kTarget, "[EventLoop] Target crashed: {}", target_id);
  else
    SORN_LOG_INFO(kTarget, "[EventLoop] Target destroyed: {}", target_id);
  co_await handles.target_manager->remove_target(target_id);
  // With the target removed, the WebSocket capture instances are synced against the cdp_manager
  // slot before the front end is told.
  co_await sync_ws_instances(handles.cdp_manager, handles.ws_handler->instance_manager());
  if (crashed)
    emit_target_crashed(*handles.app, target_id);
  else
    emit_target_destroyed(*handles.app, target_id);
}

asio::awaitable<void> on_context_created(const CdpEvent& event, const EventHandles& handles) {
  const json::value* context = object_member(as_pointer(event.params), "context");
  if (context == nullptr) co_return;
  // A context is stored only under a known target; one arriving on an unattached or unknown
  // session is dropped.
  auto target = co_await target_of_session(event, handles);
  if (!target) co_return;
  const auto info = context_from(context);
  co_await handles.target_manager->add_execution_context(*target, info);
  SORN_LOG_INFO(kTarget, "[EventLoop] ExecutionContext created: target={} ctx={} frame={} default={} origin={}",
                *target, info.context_id, info.frame_id, info.is_default, info.origin);
}

asio::awaitable<void> on_context_destroyed(const CdpEvent& event, const EventHandles& handles) {
  if (!event.params) co_return;
  auto target = co_await target_of_session(event, handles);
  if (!target) co_return;
  // A missing executionContextId becomes 0, so the registry is asked to remove context 0.
  const auto context_id = int64_member(as_pointer(event.params), "executionContextId").value_or(0);
  co_await handles.target_manager->remove_execution_context(*target, context_id);
}

asio::awaitable<void> on_contexts_cleared(const CdpEvent& event, const EventHandles& handles) {
  auto target = co_await target_of_session(event, handles);
  if (!target) co_return;
  co_await handles.target_manager->clear_execution_contexts(*target);
  // Clearing a target's contexts also drops every captured WebSocket instance recorded for that
  // target.
  co_await handles.ws_handler->instance_manager()->remove_by_target(*target);
  SORN_LOG_INFO(kTarget, "[EventLoop] executionContextsCleared: WS instances removed for target {}", *target);
}

}  // namespace

// Takes the event by value because Target.targetCreated moves it into handle_target_created; every
// other branch only borrows it.
asio::awaitable<void> dispatch_cdp_event(CdpEvent event, const EventHandles& handles) {
  const std::string_view method = event.method;
  // Traced before routing, since the targetCreated branch below moves the event away.
  if (method.starts_with("Target.target")) trace_target_event(event);

  if (method == "Target.targetCreated")
    co_await handle_target_created(handles.app, std::move(event), handles.cdp_manager, handles.target_manager);
  else if (method == "Target.attachedToTarget")
    co_await on_attached(event, handles);
  else if (method == "Target.targetInfoChanged")
    co_await on_info_changed(event, handles);
  else if (method == "Target.targetDestroyed")
    co_await on_target_gone(event, handles, false);
  else if (method == "Target.targetCrashed")
    co_await on_target_gone(event, handles, true);
  else if (method == "Runtime.executionContextCreated")
    co_await on_context_created(event, handles);
  else if (method == "Runtime.executionContextDestroyed")
    co_await on_context_destroyed(event, handles);
  else if (method == "Runtime.executionContextsCleared")
    co_await on_contexts_cleared(event, handles);
  else if (method == "Network.requestWillBeSent" || method == "Network.responseReceived" ||
           method == "Network.loadingFinished" || method == "Network.loadingFailed")
    co_await handle_http_event(event, handles);
  else if (method.starts_with("Network.webSocket"))
    co_await handle_websocket_event(event, handles);
}

}  // namespace sorn_lib::cdp
