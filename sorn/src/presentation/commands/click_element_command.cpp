/*
 * Handles the click_element command. The registered task checks both arguments. click_element then
 * copies the connected CdpManager out of AppState, takes the target's click turn, asks
 * cdp::locate_element for the element's point, and dispatches a left click there. A location
 * without a point goes to not_located, which maps each LocateStatus to either an answer with
 * success false or a rejection. Press and release errors become rejections that name the mouse
 * event, and click_result builds the reply object for both answers.
 */
#include "sorn/src/presentation/commands/click_element_command.hpp"

#include "sorn/src/cdp/element_click.hpp"
#include "sorn/src/presentation/commands/command_texts.hpp"

#include "common/log/log.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

namespace sorn_lib::presentation::commands {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using cdp::LocateStatus;
using sorn::shell::Args;
using sorn::shell::Reply;

constexpr std::string_view kTarget = kCommandLogTarget;

// Each empty optional becomes JSON null. So a no-match answer has null x, y and nodeId, while a
// quad with too few coordinates still reports the nodeId that was found.
json::value click_result(bool success, std::optional<std::string> error, const std::string& selector,
                         std::optional<cdp::ClickPoint> point, std::optional<std::int64_t> node_id) {
  json::object reply;
  reply["success"] = success;
  reply["error"] = error ? json::value(*error) : json::value(nullptr);
  reply["selector"] = selector;
  reply["x"] = point ? json::value(point->x) : json::value(nullptr);
  reply["y"] = point ? json::value(point->y) : json::value(nullptr);
  reply["nodeId"] = node_id ? json::value(*node_id) : json::value(nullptr);
  return reply;
}

// Puts the failed CDP method name before the error's display text; when no error was recorded, the
// part after the colon is left empty.
std::string failed_request(std::string_view method, const std::optional<cdp::CdpClientError>& error) {
  return fmt::format("{} 실패: {}", method, error ? error->display() : std::string());
}

// The answer or rejection for a location that gives no click point.
Reply not_located(const cdp::ElementLocation& location, const std::string& selector) {
  switch (location.status) {
    case LocateStatus::NoMatch:
      return click_result(false, fmt::format("selector '{}' 에 해당하는 요소를 찾을 수 없습니다.", selector), selector,
                          std::nullopt, std::nullopt);
    case LocateStatus::ContentQuadTooShort:
      return click_result(false, "요소의 좌표 정보가 부족합니다.", selector, std::nullopt, location.node_id);
    case LocateStatus::DocumentRequestFailed: return sorn::fail(failed_request("DOM.getDocument", location.error));
    case LocateStatus::DocumentWithoutResult: return sorn::fail("DOM.getDocument 결과가 없습니다.");
    case LocateStatus::RootNodeIdMissing: return sorn::fail("root nodeId를 찾을 수 없습니다.");
    case LocateStatus::QueryRequestFailed: return sorn::fail(failed_request("DOM.querySelector", location.error));
    case LocateStatus::QueryWithoutResult: return sorn::fail("DOM.querySelector 결과가 없습니다.");
    case LocateStatus::NodeIdMissing: return sorn::fail("요소를 찾을 수 없습니다.");
    case LocateStatus::BoxModelRequestFailed: return sorn::fail(failed_request("DOM.getBoxModel", location.error));
    case LocateStatus::BoxModelWithoutResult: return sorn::fail("DOM.getBoxModel 결과가 없습니다.");
    case LocateStatus::ContentQuadMissing: return sorn::fail("요소의 좌표를 가져올 수 없습니다.");
    case LocateStatus::Located: break;
  }
  // Reached only when the status says Located but no point came with it, so the caller still gets
  // a rejection rather than a success.
  return sorn::fail("요소의 좌표를 가져올 수 없습니다.");
}

}  // namespace

asio::awaitable<Reply> click_element(std::shared_ptr<app::AppState> state, std::string target_id,
                                     std::string selector) {
  SORN_LOG_INFO(kTarget, "[Command] click_element: target={}, selector={}", target_id, selector);
  // The read guard held in slot stays in scope until this coroutine returns, so it covers the
  // locate and the click as well.
  auto slot = co_await state->cdp_manager->read();
  if (!slot->has_value()) co_return sorn::fail(std::string(kNotConnected));
  cdp::CdpManager manager = **slot;

  // turn is held until the coroutine returns, across both the locate step and the click.
  const cdp::ClickTurn turn = co_await cdp::take_click_turn(target_id);
  const auto location = co_await cdp::locate_element(manager, target_id, selector);
  if (location.root_node_id) SORN_LOG_DEBUG(kTarget, "[Command] click_element: root nodeId={}", *location.root_node_id);
  if (location.node_id) SORN_LOG_DEBUG(kTarget, "[Command] click_element: found nodeId={}", *location.node_id);
  // Every location without a point ends here, whatever its status.
  if (!location.point) co_return not_located(location, selector);

  const cdp::ClickPoint point = *location.point;
  SORN_LOG_INFO(kTarget, "[Command] click_element: clicking at ({}, {})", point.x, point.y);
  const auto click = co_await cdp::dispatch_left_click(manager, target_id, point, cdp::AfterFailedPress::Stop);
  // Press errors are checked before release errors, so when both are set the rejection names
  // mousePressed.
  if (click.press_error) co_return sorn::fail(failed_request("mousePressed", click.press_error));
  if (click.release_error) co_return sorn::fail(failed_request("mouseReleased", click.release_error));
  SORN_LOG_INFO(kTarget, "[Command] click_element: successfully clicked '{}'", selector);
  co_return click_result(true, std::nullopt, selector, point, location.node_id);
}

void register_click_element_command(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state) {
  // Arguments are checked in order, targetId first. The first one that fails becomes the
  // rejection, and click_element is never reached.
  router.add_task("click_element", [state](Args args) -> asio::awaitable<Reply> {
    auto target_id = args.text("targetId");
    if (!target_id.ok()) co_return std::move(target_id).take_error();
    auto selector = args.text("selector");
    if (!selector.ok()) co_return std::move(selector).take_error();
    co_return co_await click_element(state, std::move(*target_id), std::move(*selector));
  });
}

}  // namespace sorn_lib::presentation::commands
