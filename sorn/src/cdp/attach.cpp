/*
 * Handles a target-created event by recording the target and emitting a frontend event. For page
 * and iframe targets that hold no session yet, it also attaches through the current CdpManager and
 * runs prepare_target. prepare_target sends a fixed sequence of domain enables and script
 * evaluations, logging each outcome and going on past failures, with Network enabled last. The
 * JSON helpers read optional nested members without throwing, turning absent or mistyped values
 * into nullptr, nullopt, empty text or 0.
 */
#include "sorn/src/cdp/attach.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"
#include "sorn/src/analyzer/websocket/page_scripts.hpp"
#include "sorn/src/cdp/frontend_events.hpp"

#include <boost/json/object.hpp>

#include <charconv>
#include <limits>
#include <string_view>

namespace sorn_lib::cdp {

namespace asio = boost::asio;
namespace json = boost::json;
namespace scripts = analyzer::websocket;

namespace {

constexpr const char* kTarget = "sorn_lib::cdp::event_loop";

// The value at a path of keys inside nested objects, or nullptr. (Plain
// calls: GCC 12 rejects braced lists of literals inside coroutines.)
const json::value* at_path(const json::value* value) { return value; }

// Each key descends one object level: at_path(v, "result", "objectId") gives v.result.objectId, or
// nullptr when any level is missing or is not an object; the one-argument overload ends the
// recursion.
template <class... Keys>
const json::value* at_path(const json::value* value, std::string_view key, Keys... rest) {
  if (value == nullptr || !value->is_object()) return nullptr;
  return at_path(value->as_object().if_contains(json::string_view(key.data(), key.size())), rest...);
}

template <class... Keys>
const json::value* at_path(const std::optional<json::value>& value, Keys... path) {
  // An absent response yields nullptr before any key is looked up.
  return value ? at_path(&*value, path...) : nullptr;
}

json::value object_of(std::string_view key, json::value value) {
  json::object object;
  object[json::string_view(key.data(), key.size())] = std::move(value);
  return object;
}

// objectId makes the queried instances array the function's this, and returnByValue returns the
// result as plain JSON, so its added count can be read.
json::value expose_params(const std::string& array_id) {
  json::object params;
  params["functionDeclaration"] = analyzer::websocket::EXPOSE_WS_FUNCTION;
  params["objectId"] = array_id;
  params["returnByValue"] = true;
  return params;
}

std::optional<std::string> text_at(const json::value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->as_string());
}

// A signed 64-bit integer, or 0 (absent, fractional, or out of range).
std::int64_t int64_or_zero(const json::value* value) {
  // Example: 3 gives 3, while 3.5 and an unsigned value above the int64 maximum both give 0.
  if (value == nullptr) return 0;
  if (value->is_int64()) return value->as_int64();
  if (value->is_uint64() && value->as_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value->as_uint64());
  }
  return 0;
}

std::string text_member(const json::object& object, std::string_view key) {
  auto text = text_at(object.if_contains(json::string_view(key.data(), key.size())));
  return text ? std::move(*text) : std::string();
}

std::optional<std::string> optional_text_member(const json::object& object, std::string_view key) {
  return text_at(object.if_contains(json::string_view(key.data(), key.size())));
}

bool is_attachable(std::string_view type) { return type == "page" || type == "iframe"; }

// Step 5-1: make the sockets that existed before the interceptor reachable
// through the page registry, via the prototype's heap objects.
asio::awaitable<void> expose_existing_sockets(CdpManager& manager, const std::string& target_id) {
  // Four calls in order: evaluate for the prototype's objectId, queryObjects for an array of its
  // instances, getProperties to count them, and callFunctionOn to register them; each later call
  // needs the id an earlier one returned.
  auto prototype = co_await manager.send_to_target(target_id, "Runtime.evaluate",
                                                   object_of("expression", "WebSocket.prototype"));
  if (!prototype) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: WebSocket.prototype evaluate failed: {}", prototype.error().debug());
    co_return;
  }
  auto prototype_id = text_at(at_path(prototype->result, "result", "objectId"));
  if (!prototype_id) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: No prototype objectId found");
    co_return;
  }
  SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: WebSocket.prototype objectId: {}", *prototype_id);

  auto query = co_await manager.send_to_target(target_id, "Runtime.queryObjects",
                                               object_of("prototypeObjectId", json::value(*prototype_id)));
  if (!query) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: queryObjects failed: {}", query.error().debug());
    co_return;
  }
  auto array_id = text_at(at_path(query->result, "objects", "objectId"));
  // A response without objects.objectId ends the step without a log line.
  if (!array_id) co_return;
  SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: queryObjects result objectId: {}", *array_id);

  auto properties =
      co_await manager.send_to_target(target_id, "Runtime.getProperties", object_of("objectId", json::value(*array_id)));
  if (!properties) {
    // The count is only a shortcut; the exposure is still worth trying.
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: getProperties failed: {}", properties.error().debug());
  } else {
    const auto found = count_index_properties(at_path(properties->result, "result")).value_or(0);
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: Found {} WebSocket instances", found);
    // Only a successful count of zero skips the exposure call.
    if (found == 0) co_return;
  }

  auto exposed = co_await manager.send_to_target(
      target_id, "Runtime.callFunctionOn",
      expose_params(*array_id));
  if (!exposed) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: callFunctionOn failed: {}", exposed.error().debug());
    co_return;
  }
  // An absent or non-integer added is logged as 0.
  const auto added = int64_or_zero(at_path(exposed->result, "result", "value", "added"));
  SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-1: Exposed {} WebSocket(s) to __wsRegistry", added);
}

// Steps 1 to 6 on an attached target; no failure stops them.
asio::awaitable<void> prepare_target(CdpManager& manager, const std::string& target_id) {
  if (auto runtime = co_await manager.cdp_enable_runtime(target_id); !runtime) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 1: Runtime.enable for {}: {}", target_id, runtime.error().debug());
  } else {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 1: Runtime.enable done for {}", target_id);
  }

  // Later documents get the interceptor before their own scripts run.
  if (auto script = co_await manager.cdp_add_script_on_new_document(target_id, scripts::WS_INTERCEPTOR_SCRIPT)) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 2: Early interceptor installed for {} (id: {})", target_id, *script);
  } else {
    SORN_LOG_WARN(kTarget, "[EventLoop] Step 2: Failed to install early interceptor for {}: {}", target_id,
                  script.error().display());
  }

  if (auto page = co_await manager.cdp_enable_page(target_id); !page) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Step 3: Failed to enable Page for {}: {}", target_id, page.error().display());
  } else {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 3: Page.enable done for {}", target_id);
  }

  if (auto patterns = co_await manager.cdp_evaluate(target_id, scripts::WS_PATTERNS_SCRIPT); !patterns) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Step 4a: Pattern injection failed for {}: {}", target_id,
                  patterns.error().debug());
  } else {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 4a: Pattern injection done for {}", target_id);
  }

  // The document already loaded gets the interceptor too (it answers
  // ALREADY_INSTALLED where it has it).
  if (auto now = co_await manager.cdp_evaluate(target_id, scripts::WS_INTERCEPTOR_SCRIPT); !now) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] Step 4b: Immediate interceptor for {}: {}", target_id, now.error().debug());
  } else {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 4b: Immediate interceptor done for {}", target_id);
  }

  // Runs after the interceptor has been evaluated in the current document, and its own failures
  // only log.
  co_await expose_existing_sockets(manager, target_id);

  if (auto search = co_await manager.cdp_evaluate(target_id, scripts::SEARCH_WEBSOCKET_SCRIPT); !search) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-2: SearchWebsocket for {}: {}", target_id, search.error().debug());
  } else if (const auto added = int64_or_zero(at_path(&*search, "result", "value", "added")); added > 0) {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-2: SearchWebsocket added {} WS to __wsRegistry", added);
  } else {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 5-2: SearchWebsocket found no new WebSockets");
  }

  // Last, so the network events of this target start once the page side is ready.
  if (auto network = co_await manager.cdp_enable_network(target_id); !network) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Step 6: Failed to enable Network for {}: {}", target_id,
                  network.error().display());
  } else {
    SORN_LOG_INFO(kTarget, "[EventLoop] Step 6: Network.enable done for {}", target_id);
  }
}

}  // namespace

// Missing or non-string members give empty text, attached keeps its default unless the member is a
// bool, and openerId and browserContextId stay nullopt when absent.
TargetInfo target_info_from_event(const json::object& target_info) {
  TargetInfo info;
  info.target_id = text_member(target_info, "targetId");
  info.type = text_member(target_info, "type");
  info.title = text_member(target_info, "title");
  info.url = text_member(target_info, "url");
  if (auto attached = target_info.if_contains("attached"); attached != nullptr && attached->is_bool()) {
    info.attached = attached->as_bool();
  }
  info.opener_id = optional_text_member(target_info, "openerId");
  info.browser_context_id = optional_text_member(target_info, "browserContextId");
  return info;
}

// Counts array entries whose name is an unsigned decimal index. For example, the names 0, 1, +2,
// length and __proto__ count 3, and a 20-digit name above the uint64 maximum fails from_chars and
// is not counted. A null or non-array input gives nullopt, which expose_existing_sockets treats as
// 0.
std::optional<std::uint64_t> count_index_properties(const json::value* properties) {
  if (properties == nullptr || !properties->is_array()) return std::nullopt;
  std::uint64_t count = 0;
  for (const auto& property : properties->as_array()) {
    auto name = property.is_object() ? text_at(property.as_object().if_contains("name")) : std::nullopt;
    if (!name) continue;
    std::string_view digits = *name;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Rejects empty names and any non-digit, such as -1 or 1.5, before parsing.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    std::uint64_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error == std::errc() && end == digits.data() + digits.size()) ++count;
  }
  return count;
}

asio::awaitable<void> handle_target_created(std::shared_ptr<sorn::shell::EventSink> app, CdpEvent event,
                                            SharedCdpManagerSlot cdp_manager,
                                            std::shared_ptr<cdp_target::TargetManager> targets) {
  // Events without params, without an object targetInfo, or with an empty targetId are dropped
  // without a log line.
  const json::value* raw_info = event.params ? at_path(&*event.params, "targetInfo") : nullptr;
  if (raw_info == nullptr || !raw_info->is_object()) co_return;
  TargetInfo info = target_info_from_event(raw_info->as_object());
  if (info.target_id.empty()) co_return;
  // Copied out because info is moved into upsert_target below.
  const std::string target_id = info.target_id;
  const std::string type = info.type;
  const std::string url = info.url;

  SORN_LOG_DEBUG(kTarget, "[EventLoop] Target created: {} ({}) - {}", target_id, type, sorn::log::redact_session_ids(url));
  co_await targets->upsert_target(std::move(info));
  // The frontend event carries the unredacted URL; only the log lines redact it.
  emit_target_created(*app, target_id, type, url);

  if (!is_attachable(type)) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] Skipping attach for type: {} (url: {})", type, sorn::log::redact_session_ids(url));
    co_return;
  }
  // A target whose stored entry already holds a session is not attached a second time.
  if (auto entry = co_await targets->get_target(target_id); entry && entry->session_id) {
    SORN_LOG_DEBUG(kTarget, "[EventLoop] Target already attached: {}", target_id);
    co_return;
  }

  // The read guard lives until this coroutine ends, through the attach and all of prepare_target.
  auto slot = co_await cdp_manager->read();
  if (!slot->has_value()) {
    SORN_LOG_WARN(kTarget, "[EventLoop] CDP manager not available for attach");
    co_return;
  }
  // Copies share one state; the read guard keeps this manager current.
  CdpManager manager = **slot;

  auto session = co_await manager.cdp_attach_to_target(target_id);
  if (!session) {
    SORN_LOG_WARN(kTarget, "[EventLoop] Failed to attach to target {}: {}", target_id, session.error().display());
    co_return;
  }
  SORN_LOG_INFO(kTarget, "[EventLoop] Attached to target {} with session {}", target_id, *session);
  // The session is stored and announced before prepare_target sends any of its steps.
  co_await targets->set_target_session(target_id, *session);
  emit_target_attached(*app, target_id, *session);

  co_await prepare_target(manager, target_id);
}

}  // namespace sorn_lib::cdp
