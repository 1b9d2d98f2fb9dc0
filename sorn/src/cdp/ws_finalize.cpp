/*
 * Builds a JavaScript snippet that moves a page WebSocket from window.__wsPending into
 * window.__wsRegistry under a request id, and runs it through the CDP manager.
 * finalize_ws_instance resolves the event's session to a target id and copies the manager while
 * holding the slot's read lock. It then evaluates the same script in three stages, stopping at the
 * first reply whose success flag is true. The helpers returned_object, is_bound and text_or read
 * the script's returned object out of each Runtime reply. On success a registry-updated event is
 * emitted; only an iframe success also records the context id with the WsInstanceManager.
 */
#include "sorn/src/cdp/ws_finalize.hpp"

#include "sorn/src/analyzer/websocket/page_scripts.hpp"
#include "sorn/src/analyzer/websocket/page_text_cut.hpp"
#include "sorn/src/cdp/event_params.hpp"
#include "sorn/src/cdp/frontend_events.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <boost/json/object.hpp>

namespace sorn_lib::cdp {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// Log target for every message written here; ws_sync.cpp uses the same string.
constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

// Stages: exact URL, same URL before "?", most recent pending socket, then a
// socket the search exposed under "__exposed_N" with the same URL or base.
constexpr std::string_view kFinalizeScriptHead = R"JS((function() {
  var targetUrl = ')JS";
// The head ends by opening the targetUrl literal and the middle ends by opening the requestId
// literal, so the escaped URL and id must go exactly between head, middle and tail.
constexpr std::string_view kFinalizeScriptMiddle = R"JS(';
  var requestId = ')JS";
// The returned strings that come from the page are cut (cutText, pasted
// between the tail's two parts).
constexpr std::string_view kFinalizeScriptTail = R"JS(';)JS";
// Stages traced: for a target "a/b?x=1" and a pending entry "a/b?x=2", the exact stage fails and
// the partial stage matches because both bases are "a/b". Partial also matches when either base
// contains the other as a substring. The fallback takes the entry with the largest createdAt and
// keeps the earlier key on a tie. The exposed stage only looks at registry keys beginning with
// "__exposed_" that still hold a ws.
constexpr std::string_view kFinalizeScriptBody = R"JS(
  var pending = window.__wsPending || {};
  var registry = window.__wsRegistry || {};
  var pendingKeys = Object.keys(pending);
  console.log('[CDP] finalize_pending called:', requestId, targetUrl, pendingKeys);
  function base(u) { var s = String(u); var i = s.indexOf('?'); return i < 0 ? s : s.substring(0, i); }
  var targetBase = base(targetUrl);
  function bind(key, matchType) {
    var entry = pending[key];
    registry[requestId] = { ws: entry.ws, url: entry.url, patternName: entry.patternName };
    try { entry.ws.__requestId = requestId; } catch (e) {}
    delete pending[key];
    window.__wsRegistry = registry;
    window.__wsPending = pending;
    var result = { success: true, requestId: requestId, patternName: cutText(entry.patternName), matchType: matchType };
    if (matchType === 'fallback') {
      result.originalUrl = cutText(entry.url);
      console.log('[CDP] WebSocket finalized (fallback):', requestId, entry.url, targetUrl);
    } else {
      console.log('[CDP] WebSocket finalized (' + matchType + ' match):', requestId, entry.url);
    }
    return result;
  }
  var i, key, entry;
  for (i = 0; i < pendingKeys.length; i++) {
    entry = pending[pendingKeys[i]];
    if (entry && entry.url === targetUrl) return bind(pendingKeys[i], 'exact');
  }
  for (i = 0; i < pendingKeys.length; i++) {
    entry = pending[pendingKeys[i]];
    if (!entry) continue;
    var entryBase = base(entry.url);
    if (entryBase === targetBase || String(entry.url).indexOf(targetBase) !== -1 || targetBase.indexOf(entryBase) !== -1)
      return bind(pendingKeys[i], 'partial');
  }
  if (pendingKeys.length > 0) {
    var newest = pendingKeys[0];
    for (i = 1; i < pendingKeys.length; i++) {
      if (pending[pendingKeys[i]] && pending[pendingKeys[i]].createdAt > pending[newest].createdAt) newest = pendingKeys[i];
    }
    return bind(newest, 'fallback');
  }
  var registryKeys = Object.keys(registry);
  for (i = 0; i < registryKeys.length; i++) {
    key = registryKeys[i];
    if (key.indexOf('__exposed_') !== 0) continue;
    entry = registry[key];
    if (!entry || !entry.ws) continue;
    if (entry.url === targetUrl || base(entry.url) === targetBase) {
      delete registry[key];
      registry[requestId] = { ws: entry.ws, url: entry.url, patternName: entry.patternName };
      try { entry.ws.__requestId = requestId; } catch (e) {}
      window.__wsRegistry = registry;
      console.log('[CDP] WebSocket finalized (exposed re-key):', key, requestId, entry.url);
      return { success: true, requestId: requestId, patternName: cutText(entry.patternName), matchType: 'exposed_rekey',
               originalKey: cutText(key) };
    }
  }
  console.warn('[CDP] finalize_pending: NOT_FOUND', targetUrl, pendingKeys, registryKeys);
  return { success: false, error: 'NOT_FOUND', url: targetUrl };
})())JS";

// The script's returned object inside a Runtime.evaluate result.
const json::value* returned_object(const json::value& evaluated) {
  return object_member(object_member(&evaluated, "result"), "value");
}

bool is_bound(const json::value* returned) {
  // A reply without a boolean success member counts as not bound.
  return bool_member(returned, "success").value_or(false);
}

std::string text_or(const json::value* returned, std::string_view key, std::string_view fallback) {
  // Copied into an owned string because the view may point into the reply, which the caller drops.
  // A missing or non-text key gives the fallback.
  return std::string(text_member(returned, key).value_or(fallback));
}

// A one-member params object, used for the CDP commands that take a single parameter.
json::value single(std::string_view key, json::value value) {
  json::object object;
  object[json::string_view(key.data(), key.size())] = std::move(value);
  return object;
}

// queryObjects on WebSocket.prototype, then the expose function on the
// array found; any failure ends the chain without a word.
asio::awaitable<void> expose_by_query_objects(CdpManager& manager, const std::string& target_id) {
  // The prototype's handle is read from result.result.objectId, and queryObjects returns a handle
  // to an array of every live instance at objects.objectId. callFunctionOn then runs the expose
  // function with that array as this.
  auto prototype = co_await manager.send_to_target(target_id, "Runtime.evaluate",
                                                   single("expression", "WebSocket.prototype"));
  if (!prototype) co_return;
  const auto prototype_id =
      text_member(object_member(as_pointer(prototype->result), "result"), "objectId");
  if (!prototype_id) co_return;
  auto objects = co_await manager.send_to_target(target_id, "Runtime.queryObjects",
                                                 single("prototypeObjectId", json::string(*prototype_id)));
  if (!objects) co_return;
  const auto array_id = text_member(object_member(as_pointer(objects->result), "objects"), "objectId");
  if (!array_id) co_return;
  json::object params;
  params["functionDeclaration"] = analyzer::websocket::EXPOSE_WS_FUNCTION;
  params["objectId"] = json::string(*array_id);
  params["returnByValue"] = true;
  // The outcome is not checked here; the caller's retry of the finalize script is what tells
  // whether exposing helped.
  auto ignored = co_await manager.send_to_target(target_id, "Runtime.callFunctionOn", json::value(std::move(params)));
  (void)ignored;
}

}  // namespace

// Example: the text it's"x becomes it\'s\"x. Other bytes, including other multi-byte UTF-8
// sequences, are copied unchanged, so the result is never shorter than the input.
std::string escape_js_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end a line inside a literal too.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
          out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          // Skips the two continuation bytes, since the whole three-byte character was written as
          // one six-character escape.
          i += 2;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

std::string finalize_pending_script(std::string_view request_id, std::string_view url) {
  std::string script;
  // Only a capacity hint: the 16 spare bytes cover a little escaping growth, and longer output
  // simply makes the string grow.
  script.reserve(kFinalizeScriptHead.size() + kFinalizeScriptMiddle.size() + kFinalizeScriptTail.size() +
                 analyzer::websocket::kCutTextFunction.size() + kFinalizeScriptBody.size() + url.size() +
                 request_id.size() + 16);
  script += kFinalizeScriptHead;
  script += escape_js_string(url);
  script += kFinalizeScriptMiddle;
  script += escape_js_string(request_id);
  script += kFinalizeScriptTail;
  // cutText is placed after the two variable lines and before the body, inside the same function,
  // so the body's bind and exposed stages can call it.
  script += analyzer::websocket::kCutTextFunction;
  script += kFinalizeScriptBody;
  return script;
}

asio::awaitable<void> finalize_ws_instance(std::shared_ptr<sorn::shell::EventSink> app, std::string request_id,
                                           std::string url, std::optional<std::string> session_id,
                                           SharedCdpManagerSlot cdp_manager,
                                           std::shared_ptr<cdp_target::TargetManager> targets,
                                           std::shared_ptr<analyzer::websocket::WsInstanceManager> registry) {
  // Without a session there is no way to find the target, so nothing is evaluated and no event is
  // emitted.
  if (!session_id) {
    SORN_LOG_WARN(kTarget, "[Finalize]   No session_id in webSocketCreated event");
    co_return;
  }
  const auto found = co_await targets->get_target_id_by_session(*session_id);
  if (!found) {
    SORN_LOG_WARN(kTarget, "[Finalize]   No target found for session: {}", *session_id);
    co_return;
  }
  const std::string target_id = *found;
  SORN_LOG_INFO(kTarget, "[Finalize]   Found target_id: {}", target_id);

  // The slot guard lives until the coroutine returns, so the read lock covers every stage below,
  // including the awaited CDP round trips.
  auto slot = co_await cdp_manager->read();
  if (!slot->has_value()) {
    SORN_LOG_WARN(kTarget, "[Finalize]   CDP manager not available");
    co_return;
  }
  CdpManager manager = **slot;  // copies share one state; the read lock stays held
  // Built once and reused for the main, iframe and retry evaluations.
  const std::string script = finalize_pending_script(request_id, url);

  // 1. The main context.
  SORN_LOG_INFO(kTarget, "[Finalize]   Executing finalize_pending_script...");
  // A failed evaluation, such as a transport error, does not end the task; it falls through to the
  // iframe stage just as a NOT_FOUND reply does.
  if (auto main = co_await manager.cdp_evaluate(target_id, script); !main) {
    SORN_LOG_WARN(kTarget, "[Finalize] ✗ finalize_pending failed: {}", main.error().debug());
  } else if (const json::value* returned = returned_object(*main); is_bound(returned)) {
    // A socket registered without a pattern name is reported as "default".
    const std::string pattern = text_or(returned, "patternName", "default");
    SORN_LOG_INFO(kTarget, "[Finalize] ✓ WS finalized: {} -> {} (pattern: {})", request_id, sorn::log::redact_session_ids(url), pattern);
    // A main-context binding records no context id, because later evaluations without a context id
    // already reach it.
    emit_ws_registry_updated(*app, target_id, request_id, url, pattern);
    co_return;
  } else {
    // Typically NOT_FOUND; "unknown" when the reply carries no error text, for example when the
    // script threw.
    SORN_LOG_INFO(kTarget, "[Finalize]   finalize_pending returned: {}", text_or(returned, "error", "unknown"));
  }

  // 2. Each iframe context, in the order the registry keeps them.
  const auto contexts = co_await targets->get_execution_contexts(target_id);
  // get_execution_contexts already leaves out the main-frame default context, so the main context
  // is not evaluated twice.
  if (!contexts.empty()) {
    SORN_LOG_INFO(kTarget, "[Finalize]   Trying {} iframe execution contexts for {}", contexts.size(), request_id);
    for (const auto& context : contexts) {
      // The first context whose script reports success wins. A context that fails to evaluate, for
      // example because it was destroyed meanwhile, is skipped at debug level.
      auto evaluated = co_await manager.cdp_evaluate_in_context(target_id, script, context.context_id);
      if (!evaluated) {
        SORN_LOG_DEBUG(kTarget, "[Finalize]   context {} evaluate failed: {}", context.context_id,
                       evaluated.error().debug());
        continue;
      }
      const json::value* returned = returned_object(*evaluated);
      if (!is_bound(returned)) continue;
      const std::string pattern = text_or(returned, "patternName", "default");
      const std::string match = text_or(returned, "matchType", "context");
      SORN_LOG_INFO(kTarget, "[Finalize] ✓ WS finalized (context {}): {} -> {} (match: {}, pattern: {})",
                    context.context_id, request_id, sorn::log::redact_session_ids(url), match, pattern);
      emit_ws_registry_updated(*app, target_id, request_id, url, pattern);
      // Recorded after the event is emitted, so the registry knows which context holds this
      // request id's socket.
      co_await registry->set_ws_context_id(request_id, context.context_id);
      co_return;
    }
  }

  // 3. Fallback: expose sockets found on the heap and in globals, then retry.
  SORN_LOG_INFO(kTarget, "[Finalize]   Fallback: queryObjects search for {}", request_id);
  // Both of these calls only plant sockets under "__exposed_N" keys; their failures are ignored,
  // and the retry below decides the outcome.
  co_await expose_by_query_objects(manager, target_id);
  auto searched = co_await manager.cdp_evaluate(target_id, analyzer::websocket::SEARCH_WEBSOCKET_SCRIPT);
  (void)searched;

  // The retry runs in the main context only, so a socket exposed only inside an iframe is not
  // found here.
  auto retry = co_await manager.cdp_evaluate(target_id, script);
  if (!retry) {
    SORN_LOG_WARN(kTarget, "[Finalize] ✗ WS finalize retry failed: {} -> {}: {}", request_id, sorn::log::redact_session_ids(url),
                  retry.error().debug());
    co_return;
  }
  const json::value* returned = returned_object(*retry);
  if (!is_bound(returned)) {
    SORN_LOG_WARN(kTarget, "[Finalize] ✗ WS finalize failed completely: {} -> {}", request_id, sorn::log::redact_session_ids(url));
    co_return;
  }
  const std::string pattern = text_or(returned, "patternName", "default");
  // Normally "exposed_rekey" or one of the pending-match kinds; "none" only when the reply lacks
  // the member.
  const std::string match = text_or(returned, "matchType", "none");
  SORN_LOG_INFO(kTarget, "[Finalize] ✓ WS finalized (fallback): {} -> {} (match: {}, pattern: {})", request_id, sorn::log::redact_session_ids(url),
                match, pattern);
  emit_ws_registry_updated(*app, target_id, request_id, url, pattern);
}

}  // namespace sorn_lib::cdp
