/*
 * Answers the target commands: listing the browser's targets, attaching to and detaching from one,
 * and two views of the local target registry. get_targets first checks for a stored DevTools port
 * and fetches /json/list over HTTP only to log it. It then asks the connected manager for
 * Target.getTargets and builds the reply from that answer. Attach and detach follow the read-slot,
 * copy-manager, call pattern and report the manager's error text on failure. The two registry
 * views read the target manager directly and never look at the CDP slot.
 */
#include "sorn/src/presentation/commands/target_commands.hpp"

#include "sorn/src/cdp/devtools_dial.hpp"
#include "sorn/src/cdp/frontend_records.hpp"
#include "sorn/src/presentation/commands/command_texts.hpp"

#include "common/core/utf8.hpp"
#include "common/json/reader.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <boost/json/array.hpp>

namespace sorn_lib::presentation::commands {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using sorn::shell::Args;
using sorn::shell::Reply;

constexpr std::string_view kTarget = kCommandLogTarget;
// Logged URLs are cut to this many characters after session ids have been redacted.
constexpr std::size_t kLoggedUrlChars = 50;

// When member_text finds no text under the key, the log line shows "-" in its place.
std::string_view text_or_dash(const json::value& element, std::string_view key) {
  return sorn::json::member_text(element, key).value_or("-");
}

// The browser's own HTTP view of its targets, for the log only.
asio::awaitable<cdp::CdpResult<json::value>> fetch_target_list(std::uint16_t port, std::chrono::milliseconds timeout) {
  auto body = co_await cdp::fetch_devtools_body(port, "/json/list", timeout);
  if (!body) co_return body.error();
  auto parsed = sorn::json::parse_value(*body);
  // A body that is not JSON becomes a serialization error carrying the parser's message.
  if (!parsed.ok()) co_return cdp::CdpClientError::serialization("JSON parse failed: " + parsed.error());
  co_return std::move(*parsed);
}

asio::awaitable<void> log_target_list(std::uint16_t port, std::chrono::milliseconds timeout) {
  auto list = co_await fetch_target_list(port, timeout);
  // A failed fetch only logs a warning; get_targets carries on regardless.
  if (!list) {
    SORN_LOG_WARN(kTarget, "[Command] /json/list failed: {}", list.error().display());
    co_return;
  }
  const auto* targets = list->if_array();
  // A body that parses but is not an array is dropped without any log line.
  if (targets == nullptr) co_return;
  SORN_LOG_INFO(kTarget, "[Command] /json/list returned {} targets", targets->size());
  for (std::size_t i = 0; i < targets->size(); ++i) {
    const json::value& target = (*targets)[i];
    // Redaction runs on the full URL before the 50-character cut.
    SORN_LOG_INFO(kTarget, "[Command]   [{}] type={}, title={}, url={}", i, text_or_dash(target, "type"),
                  text_or_dash(target, "title"),
                  sorn::first_characters(sorn::log::redact_session_ids(text_or_dash(target, "url")), kLoggedUrlChars));
  }
}

json::value target_list(const std::vector<cdp::TargetInfo>& targets) {
  json::array list;
  for (const auto& target : targets) list.push_back(cdp::target_info_to_json(target));
  return list;
}

}  // namespace

asio::awaitable<Reply> get_targets(std::shared_ptr<app::AppState> state, std::chrono::milliseconds list_timeout) {
  SORN_LOG_INFO(kTarget, "[Command] get_targets called");
  // The port is checked before the manager, so with no stored port the command fails even when a
  // manager is connected.
  const auto port = *co_await state->cdp_port->read();
  if (!port) co_return sorn::fail("CDP 포트 정보 없음");
  // Awaited before the manager slot is read, so a slow /json/list delays the CDP query that
  // follows.
  co_await log_target_list(*port, list_timeout);

  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;
  SORN_LOG_INFO(kTarget, "[Command] get_targets: sending Target.getTargets to CDP...");
  // Times only the Target.getTargets round trip, not the /json/list fetch above.
  const auto start = std::chrono::steady_clock::now();
  auto targets = co_await manager.cdp_get_targets();
  SORN_LOG_INFO(kTarget, "[Command] get_targets: CDP responded in {}ms",
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  if (!targets) {
    // The same display text is logged as an error and returned as the failure.
    SORN_LOG_ERROR(kTarget, "[Command] get_targets: error - {}", targets.error().display());
    co_return sorn::fail(targets.error().display());
  }
  SORN_LOG_INFO(kTarget, "[Command] get_targets: found {} targets (via CDP)", targets->size());
  // Each TargetInfo is converted by target_info_to_json, in the order the manager returned them.
  co_return target_list(*targets);
}

asio::awaitable<Reply> attach_to_target(std::shared_ptr<app::AppState> state, std::string target_id) {
  auto slot = co_await state->cdp_manager->read();
  // Same not-connected check as the page commands; the call below runs on a copy of the manager.
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;
  auto session = co_await manager.cdp_attach_to_target(std::move(target_id));
  if (!session) co_return sorn::fail(session.error().display());
  co_return json::value(*session);
}

asio::awaitable<Reply> detach_from_target(std::shared_ptr<app::AppState> state, std::string target_id) {
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;
  auto detached = co_await manager.cdp_detach_from_target(std::move(target_id));
  if (!detached) co_return sorn::fail(detached.error().display());
  // The manager's success value is dropped, and the reply is null.
  co_return json::value(nullptr);
}

asio::awaitable<Reply> get_attached_target_ids(std::shared_ptr<app::AppState> state) {
  // The registry snapshot is awaited and filtered in one expression; no CDP connection is
  // consulted.
  const auto ids = cdp_target::attached_page_ids(co_await state->target_manager->get_all_targets());
  SORN_LOG_INFO(kTarget, "[Command] get_attached_target_ids: {} attached page targets", ids.size());
  json::array list;
  for (const auto& id : ids) list.emplace_back(id);
  co_return json::value(std::move(list));
}

asio::awaitable<Reply> get_all_attached_targets(std::shared_ptr<app::AppState> state) {
  SORN_LOG_INFO(kTarget, "[Command] get_all_attached_targets called");
  const auto entries = co_await state->target_manager->get_all_targets();
  // Every registry entry is logged, with URLs redacted, before attached_target_infos filters the
  // entries for the reply.
  for (const auto& entry : entries)
    SORN_LOG_INFO(kTarget, "[Command] get_all_attached_targets: found target type={}, id={}, url={}",
                  entry.info.type, entry.info.target_id, sorn::log::redact_session_ids(entry.info.url));
  const auto infos = cdp_target::attached_target_infos(entries);
  SORN_LOG_INFO(kTarget, "[Command] get_all_attached_targets: {} page/iframe targets", infos.size());
  json::array list;
  for (const auto& info : infos) list.push_back(cdp::to_json(info));
  co_return json::value(std::move(list));
}

void register_target_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state) {
  using Task = asio::awaitable<Reply>;
  // get_targets is registered with the default list timeout.
  router.add_task("get_targets", [state](Args) -> Task { co_return co_await get_targets(state); });
  router.add_task("attach_to_target", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    co_return co_await attach_to_target(state, std::move(*target_id));
  });
  router.add_task("detach_from_target", [state](Args args) -> Task {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    co_return co_await detach_from_target(state, std::move(*target_id));
  });
  router.add_task("get_attached_target_ids",
                  [state](Args) -> Task { co_return co_await get_attached_target_ids(state); });
  router.add_task("get_all_attached_targets",
                  [state](Args) -> Task { co_return co_await get_all_attached_targets(state); });
}

}  // namespace sorn_lib::presentation::commands
