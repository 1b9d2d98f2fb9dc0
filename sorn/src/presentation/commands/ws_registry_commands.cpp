#include "sorn/src/presentation/commands/ws_registry_commands.hpp"

#include "sorn/src/analyzer/websocket/registry_status_script.hpp"
#include "sorn/src/analyzer/websocket/send_script.hpp"
#include "sorn/src/presentation/commands/command_texts.hpp"
#include "sorn/src/presentation/commands/ws_registry_entries.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <boost/json/object.hpp>

#include <optional>
#include <vector>

namespace sorn_lib::presentation::commands {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using sorn::shell::Args;
using sorn::shell::Reply;

constexpr std::string_view kTarget = kCommandLogTarget;

// nullopt is the target's default context (evaluation without a context id).
using Context = std::optional<std::int64_t>;

std::string context_text(const Context& context) {
  return context ? "Some(" + std::to_string(*context) + ")" : "None";
}

// The default context first, then every other recorded context of the target.
asio::awaitable<std::vector<Context>> context_list(cdp_target::TargetManager& targets, std::string target_id) {
  std::vector<Context> list{std::nullopt};
  for (const auto& context : co_await targets.get_execution_contexts(std::move(target_id)))
    list.emplace_back(context.context_id);
  co_return list;
}

asio::awaitable<cdp::CdpResult<json::value>> evaluate_status(cdp::CdpManager& manager, std::string target_id,
                                                             Context context) {
  if (context)
    co_return co_await manager.cdp_evaluate_in_context(std::move(target_id),
                                                       analyzer::websocket::GET_ALL_STATUS_SCRIPT, *context);
  co_return co_await manager.cdp_evaluate(std::move(target_id), analyzer::websocket::GET_ALL_STATUS_SCRIPT);
}

const json::value* script_value(const json::value& answer) {
  const auto* result = answer.is_object() ? answer.as_object().if_contains("result") : nullptr;
  return result != nullptr && result->is_object() ? result->as_object().if_contains("value") : nullptr;
}

// The script's `debug` object as "Some(<json>)", or "None".
std::string debug_text(const json::value& answer) {
  const auto* value = script_value(answer);
  const auto* debug = value != nullptr && value->is_object() ? value->as_object().if_contains("debug") : nullptr;
  return debug != nullptr ? "Some(" + sorn::json::to_text(*debug) + ")" : "None";
}

}  // namespace

asio::awaitable<Reply> get_ws_registry(std::shared_ptr<app::AppState> state, std::string target_id) {
  SORN_LOG_INFO(kTarget, "[Command] get_ws_registry called with target_id={}", target_id);
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;
  SORN_LOG_INFO(kTarget, "[Command] Executing GET_ALL_STATUS_SCRIPT on target {}", target_id);

  std::vector<WsRegistryEntry> entries;
  for (const Context& context : co_await context_list(*state->target_manager, target_id)) {
    auto answer = co_await evaluate_status(manager, target_id, context);
    if (!answer.ok()) {
      SORN_LOG_WARN(kTarget, "[Command] get_ws_registry: context {} evaluate error: {}", context_text(context),
                    answer.error().display());
      continue;
    }
    collect_registry_sockets(*answer, std::nullopt, entries);
  }
  SORN_LOG_INFO(kTarget, "[Command] get_ws_registry returning {} entries", entries.size());
  co_return registry_result(entries);
}

asio::awaitable<Reply> get_all_ws_registry(std::shared_ptr<app::AppState> state) {
  SORN_LOG_INFO(kTarget, "[Command] get_all_ws_registry called");
  const auto pages = cdp_target::attached_pages(co_await state->target_manager->get_all_targets());
  SORN_LOG_INFO(kTarget, "[Command] get_all_ws_registry: {} attached page targets", pages.size());
  std::vector<WsRegistryEntry> entries;
  if (pages.empty()) co_return registry_result(entries);

  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;

  for (const auto& page : pages) {
    const std::string& target_id = page.info.target_id;
    SORN_LOG_INFO(kTarget, "[Command] get_all_ws_registry: querying target {} (url: {})", target_id, sorn::log::redact_session_ids(page.info.url));
    const auto contexts = co_await context_list(*state->target_manager, target_id);
    SORN_LOG_INFO(kTarget, "[Command] get_all_ws_registry: target {} has {} contexts (main + {} iframe)", target_id,
                  contexts.size(), contexts.size() - 1);
    for (const Context& context : contexts) {
      auto answer = co_await evaluate_status(manager, target_id, context);
      if (!answer.ok()) {
        SORN_LOG_WARN(kTarget, "[Command] get_all_ws_registry: failed to query target {} (context {}): {}", target_id,
                      context_text(context), answer.error().display());
        continue;
      }
      SORN_LOG_INFO(kTarget, "[Command] get_all_ws_registry: target {} context {} raw debug: {}", target_id,
                    context_text(context), debug_text(*answer));
      collect_registry_sockets(*answer, target_id, entries);
    }
  }
  SORN_LOG_INFO(kTarget, "[Command] get_all_ws_registry: returning {} total entries", entries.size());
  co_return registry_result(entries);
}

asio::awaitable<Reply> send_ws_message(std::shared_ptr<app::AppState> state, std::string target_id,
                                       std::string request_id, std::string message) {
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;

  const auto instance = co_await state->ws_handler->instance_manager()->get_ws_instance(request_id);
  const Context context = instance ? instance->context_id : std::nullopt;
  std::string script = analyzer::websocket::build_send_script(request_id, message);
  SORN_LOG_INFO(kTarget, "[Command] send_ws_message: requestId='{}', context_id={}, message_len={}", request_id,
                context_text(context), message.size());

  auto answer = co_await manager.evaluate_in_target(target_id, std::move(script), context);
  if (!answer.ok()) co_return sorn::fail(answer.error().display());
  SORN_LOG_DEBUG(kTarget, "[Command] send_ws_message result: {}", sorn::json::to_text(*answer));

  const json::value* value = script_value(*answer);
  if (value == nullptr) co_return sorn::fail("Failed to parse send result");
  const auto* object = value->if_object();
  const auto* success = object ? object->if_contains("success") : nullptr;
  const auto* error = object ? object->if_contains("error") : nullptr;
  const auto* pattern = object ? object->if_contains("patternName") : nullptr;
  const bool sent = success != nullptr && success->is_bool() && success->get_bool();

  json::object reply;
  reply["success"] = sent;
  if (error != nullptr && error->is_string()) reply["error"] = error->get_string();
  if (pattern != nullptr && pattern->is_string()) reply["pattern"] = pattern->get_string();
  if (sent) {
    SORN_LOG_INFO(kTarget, "[Command] WS message sent successfully to requestId='{}'", request_id);
  } else {
    SORN_LOG_WARN(kTarget, "[Command] WS message send failed: requestId='{}', error={}", request_id,
                  reply.contains("error") ? "Some(" + cdp::debug_quoted(reply.at("error").get_string()) + ")" : "None");
  }
  co_return json::value(std::move(reply));
}

asio::awaitable<Reply> get_ws_connection_count(std::shared_ptr<app::AppState> state) {
  co_return json::value(co_await state->ws_handler->instance_manager()->count_connected_ws_instances());
}

void register_ws_registry_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state) {
  using Task = asio::awaitable<Reply>;
  router.add_task("get_ws_registry", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    co_return co_await get_ws_registry(state, std::move(*target_id));
  });
  router.add_task("get_all_ws_registry", [state](Args) -> Task { co_return co_await get_all_ws_registry(state); });
  router.add_task("send_ws_message", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    auto request_id = args.text("requestId");
    if (!request_id.ok()) co_return std::move(request_id).take_error();
    auto message = args.text("message");
    if (!message.ok()) co_return std::move(message).take_error();
    co_return co_await send_ws_message(state, std::move(*target_id), std::move(*request_id), std::move(*message));
  });
  router.add_task("get_ws_connection_count",
                  [state](Args) -> Task { co_return co_await get_ws_connection_count(state); });
}

}  // namespace sorn_lib::presentation::commands
