/*
 * Implements per-target click turns and the two click phases. A process-wide map ties each target
 * id to a weak pointer to an async lock. take_click_turn gets or creates that lock, awaits its
 * write side, and packs the shared pointer and the guard into the returned ClickTurn.
 * locate_element chains three DOM requests, filling an ElementLocation as it goes and stopping at
 * the first failure with that step's status. dispatch_left_click then sends the press and the
 * release.
 */
#include "sorn/src/cdp/element_click.hpp"

#include "common/async/rw_lock.hpp"
#include "common/json/reader.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/json/object.hpp>

#include <mutex>
#include <unordered_map>
#include <variant>

namespace sorn_lib::cdp {

namespace asio = boost::asio;
namespace json = boost::json;

namespace {

// Taken for writing only: one click at a time.
using TurnLock = sorn::async::RwLock<std::monostate>;

// The lock of each target with a click under way or waiting. An entry lives
// as long as a turn or a waiter holds its lock, so closed targets leave
// nothing behind.
class TurnLocks {
 public:
  // Two callers for the same target get the same lock while any holder or waiter keeps it alive.
  // Once all have let go, the next caller simply makes a fresh one.
  std::shared_ptr<TurnLock> lock_for(const std::string& target_id, const sorn::async::Executor& executor) {
    std::lock_guard guard(mutex_);  // only for the lookup, never across a wait
    // Swept on every lookup, so the map holds only targets whose lock is still owned somewhere.
    std::erase_if(by_target_, [](const auto& entry) { return entry.second.expired(); });
    // operator[] inserts an empty weak_ptr for a new id, and lock() on it yields null, which leads
    // to the creation below.
    std::weak_ptr<TurnLock>& entry = by_target_[target_id];
    std::shared_ptr<TurnLock> lock = entry.lock();
    if (!lock) {
      // The lock runs on the executor of whichever caller created it; later callers for that
      // target queue on it.
      lock = std::make_shared<TurnLock>(executor);
      entry = lock;
    }
    return lock;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<TurnLock>> by_target_;
};

// Function-local static: built on first use with thread-safe initialisation and shared by all
// targets.
TurnLocks& turn_locks() {
  static TurnLocks locks;
  return locks;
}

// Request parameters are built in plain functions: GCC 12 mishandles braced
// temporaries inside co_await expressions.
json::value document_params() {
  json::object params;
  // Depth 0 returns just the root node, and its nodeId is all DOM.querySelector needs.
  params["depth"] = 0;
  return params;
}

json::value query_params(std::int64_t root_node_id, const std::string& selector) {
  json::object params;
  params["nodeId"] = root_node_id;
  params["selector"] = selector;
  return params;
}

json::value box_model_params(std::int64_t node_id) {
  json::object params;
  params["nodeId"] = node_id;
  return params;
}

json::value mouse_params(std::string_view type, ClickPoint point) {
  json::object params;
  params["type"] = type;
  params["x"] = point.x;
  params["y"] = point.y;
  params["button"] = "left";
  params["clickCount"] = 1;
  return params;
}

// Marks the location failed; what it already knows stays.
const ElementLocation& failed(ElementLocation& location, LocateStatus status) {
  location.status = status;
  return location;
}

// Only the request-failure statuses carry an error.
const ElementLocation& failed(ElementLocation& location, LocateStatus status, const CdpClientError& error) {
  location.error = error;
  return failed(location, status);
}

double number_or_zero(const json::value& value) { return sorn::json::as_f64(value).value_or(0.0); }

}  // namespace

// Held is complete only here, so ClickTurn's move operations and destructor are defaulted in this
// file, where unique_ptr<Held> can destroy it.
struct ClickTurn::Held {
  std::shared_ptr<TurnLock> lock;  // keeps the target's entry while the turn lasts
  TurnLock::WriteGuard guard;      // released first: members end in reverse order
};

ClickTurn::ClickTurn(std::unique_ptr<Held> held) : held_(std::move(held)) {}
ClickTurn::ClickTurn(ClickTurn&&) noexcept = default;
ClickTurn& ClickTurn::operator=(ClickTurn&&) noexcept = default;
ClickTurn::~ClickTurn() = default;

asio::awaitable<ClickTurn> take_click_turn(std::string target_id) {
  // The executor is handed to lock_for, where it serves as the new lock's executor if none exists
  // yet for this target.
  const sorn::async::Executor executor = co_await asio::this_coro::executor;
  std::shared_ptr<TurnLock> lock = turn_locks().lock_for(target_id, executor);
  // Parks until the write side is granted. Holding `lock` across the wait keeps the map entry
  // alive, so later callers queue on this same lock.
  TurnLock::WriteGuard guard = co_await lock->write();
  auto held = std::make_unique<ClickTurn::Held>();
  held->lock = std::move(lock);
  held->guard = std::move(guard);
  co_return ClickTurn(std::move(held));
}

// Example: quad [10,20, 110,20, 110,60, 10,60] gives x = (10+110)/2 = 60 and y = (20+60)/2 = 40.
ClickPoint click_point_of(const json::array& quad) {
  return ClickPoint{(number_or_zero(quad.at(0)) + number_or_zero(quad.at(2))) * 0.5,
                    (number_or_zero(quad.at(1)) + number_or_zero(quad.at(5))) * 0.5};
}

asio::awaitable<ElementLocation> locate_element(CdpManager manager, std::string target_id, std::string selector) {
  using sorn::json::member;
  using sorn::json::member_i64;
  ElementLocation location;

  auto document = co_await manager.send_to_target(target_id, "DOM.getDocument", document_params());
  if (!document) co_return failed(location, LocateStatus::DocumentRequestFailed, document.error());
  if (!document->result) co_return failed(location, LocateStatus::DocumentWithoutResult);
  const json::value* root = member(*document->result, "root");
  // A missing `root` and a `nodeId` that is not an integer both end as RootNodeIdMissing.
  location.root_node_id = root != nullptr ? member_i64(*root, "nodeId") : std::nullopt;
  if (!location.root_node_id) co_return failed(location, LocateStatus::RootNodeIdMissing);

  auto query = co_await manager.send_to_target(target_id, "DOM.querySelector",
                                               query_params(*location.root_node_id, selector));
  if (!query) co_return failed(location, LocateStatus::QueryRequestFailed, query.error());
  if (!query->result) co_return failed(location, LocateStatus::QueryWithoutResult);
  const auto node_id = member_i64(*query->result, "nodeId");
  if (!node_id) co_return failed(location, LocateStatus::NodeIdMissing);
  // DOM.querySelector reports no match as nodeId 0, which is kept apart from a missing nodeId.
  if (*node_id == 0) co_return failed(location, LocateStatus::NoMatch);
  location.node_id = node_id;

  auto box = co_await manager.send_to_target(target_id, "DOM.getBoxModel", box_model_params(*node_id));
  if (!box) co_return failed(location, LocateStatus::BoxModelRequestFailed, box.error());
  if (!box->result) co_return failed(location, LocateStatus::BoxModelWithoutResult);
  const json::value* model = member(*box->result, "model");
  const json::value* content = model != nullptr ? member(*model, "content") : nullptr;
  if (content == nullptr || !content->is_array()) co_return failed(location, LocateStatus::ContentQuadMissing);
  // Eight numbers are the four x,y corners of the quad. click_point_of reads up to index 5, within
  // this bound.
  if (content->get_array().size() < 8) co_return failed(location, LocateStatus::ContentQuadTooShort);

  location.point = click_point_of(content->get_array());
  co_return location;
}

asio::awaitable<MouseClickOutcome> dispatch_left_click(CdpManager manager, std::string target_id, ClickPoint point,
                                                       AfterFailedPress after_failed_press) {
  MouseClickOutcome outcome;
  auto press = co_await manager.send_to_target(target_id, "Input.dispatchMouseEvent",
                                               mouse_params("mousePressed", point));
  if (!press) {
    outcome.press_error = press.error();
    // With Stop, nothing more is sent and `released` stays false. With Release, mouseReleased goes
    // out even after a failed press.
    if (after_failed_press == AfterFailedPress::Stop) co_return outcome;
  }
  auto release = co_await manager.send_to_target(target_id, "Input.dispatchMouseEvent",
                                                 mouse_params("mouseReleased", point));
  // Set once the release request has been sent, whether or not it then failed.
  outcome.released = true;
  if (!release) outcome.release_error = release.error();
  co_return outcome;
}

}  // namespace sorn_lib::cdp
