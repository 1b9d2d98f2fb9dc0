#pragma once
// A left click on the first element matching a CSS selector, through a
// target's own DevTools session, in two phases:
//
//   1. locate_element: DOM.getDocument (depth 0) -> DOM.querySelector on the
//      root -> DOM.getBoxModel of the match; the click point is the middle of
//      the content quad's top edge in x and of its top-left/bottom-right
//      corners in y (the centre for an upright box).
//   2. dispatch_left_click: Input.dispatchMouseEvent mousePressed, then at
//      once mouseReleased, at that point (button left, clickCount 1).
//
// Every request waits for its reply before the next goes out; nothing is
// sent after a failed locate step. Each failure has its own status, so each
// caller words it in its own texts. Nothing is logged here: callers log
// between the phases. The caller holds the browser slot's read lock across
// both phases, and inside it its click turn on the target (take_click_turn).
#include "sorn/src/cdp/client_error.hpp"
#include "sorn/src/cdp/request_manager.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sorn_lib::cdp {

// Clicks on one target take turns: each DOM.getDocument invalidates the
// node ids another click on that page still has to use. A turn lasts while
// this object lives; take it before locate_element and keep it until
// dispatch_left_click returned. Turns on different targets never wait for
// each other.
class ClickTurn {
 public:
  struct Held;
  explicit ClickTurn(std::unique_ptr<Held> held);
  ClickTurn(ClickTurn&&) noexcept;
  ClickTurn& operator=(ClickTurn&&) noexcept;
  ~ClickTurn();

 private:
  std::unique_ptr<Held> held_;
};

// Waits (parked, never blocking the thread) until no other click on
// `target_id` is under way.
boost::asio::awaitable<ClickTurn> take_click_turn(std::string target_id);

struct ClickPoint {
  double x = 0;
  double y = 0;
};

enum class LocateStatus {
  Located,
  // DOM.getDocument
  DocumentRequestFailed,  // `error` holds why
  DocumentWithoutResult,  // the reply carried no `result` (a protocol error)
  RootNodeIdMissing,      // no `root`, or its `nodeId` is not a signed 64-bit integer
  // DOM.querySelector
  QueryRequestFailed,     // `error` holds why
  QueryWithoutResult,
  NodeIdMissing,          // `nodeId` missing or not a signed 64-bit integer
  NoMatch,                // `nodeId` 0: nothing matches the selector
  // DOM.getBoxModel
  BoxModelRequestFailed,  // `error` holds why
  BoxModelWithoutResult,
  ContentQuadMissing,     // no `model`, no `content`, or `content` not a list
  ContentQuadTooShort,    // `content` has fewer than 8 members
};

struct ElementLocation {
  LocateStatus status = LocateStatus::Located;
  std::optional<CdpClientError> error;       // with the *RequestFailed statuses
  std::optional<std::int64_t> root_node_id;  // once DOM.getDocument gave it
  std::optional<std::int64_t> node_id;       // once the match is known (never 0)
  std::optional<ClickPoint> point;           // with Located only
};

boost::asio::awaitable<ElementLocation> locate_element(CdpManager manager, std::string target_id,
                                                       std::string selector);

// What became of the two mouse events. A request that was not sent has no
// error and `released` false.
struct MouseClickOutcome {
  std::optional<CdpClientError> press_error;
  bool released = false;  // mouseReleased was sent
  std::optional<CdpClientError> release_error;

  bool ok() const { return !press_error && !release_error; }
};

enum class AfterFailedPress { Stop, Release };

// The replies' contents are not read; only a failed request counts.
boost::asio::awaitable<MouseClickOutcome> dispatch_left_click(CdpManager manager, std::string target_id,
                                                              ClickPoint point, AfterFailedPress after_failed_press);

// The click point of a content quad of at least 8 members: members 1 and 3
// (x) and 2 and 6 (y), counting from one; a member that is not a number
// counts as 0.
ClickPoint click_point_of(const boost::json::array& quad);

}  // namespace sorn_lib::cdp
