#pragma once
// CdpManager: the typed DevTools calls the rest of the program uses. It
// holds the browser connection in a slot behind an async reader-writer lock
// (read-held for each request, reply wait included) and the flat session of
// every target it attached (target id -> session id), so callers address a
// target by its id. A reply carrying a DevTools `error` is never a failure
// here: generic sends return it, typed calls read `result` and fall back to
// an empty value. No operation holds both locks at once.
//
// Copies share one state. Operations are safe from any runtime thread.
#include "common/async/rw_lock.hpp"
#include "sorn/src/cdp/client_error.hpp"
#include "sorn/src/cdp/connection.hpp"
#include "sorn/src/cdp/messages.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorn_lib::cdp {

class CdpManager {
 public:
  // Empty connection slot and session map; nothing is opened yet.
  CdpManager(sorn::async::Executor executor, std::uint16_t port, ConnectionOptions options = {});

  std::uint16_t port() const;
  // Whether both are copies of one manager.
  bool same_as(const CdpManager& other) const { return state_ == other.state_; }

  // Opens the connection for port(); on success it replaces (and so ends) a
  // held one. On failure the slot stays as it was.
  boost::asio::awaitable<CdpResult<void>> connect();
  // The event queue's receiving end, once per connection.
  boost::asio::awaitable<std::optional<CdpEventReceiver>> take_event_receiver();
  // Takes the connection out and orders it shut; empties the session map.
  // Sends no DevTools request.
  boost::asio::awaitable<void> disconnect();
  // Ends the held connection without taking its lock, so requests waiting
  // for replies fail at once with ConnectionClosed and release their locks.
  // For a close that must not wait behind a browser that never answers.
  void abort_connection();

  // Generic sends. ConnectionClosed when no connection is held; send_to_target
  // fails with SendError "No session for target: {id}" without sending.
  boost::asio::awaitable<CdpResult<CdpResponse>> send_to_browser(
      std::string method, std::optional<boost::json::value> params = std::nullopt);
  boost::asio::awaitable<CdpResult<CdpResponse>> send_to_target(
      std::string target_id, std::string method, std::optional<boost::json::value> params = std::nullopt);
  boost::asio::awaitable<CdpResult<CdpResponse>> send_to_session(
      std::string session_id, std::string method, std::optional<boost::json::value> params = std::nullopt);

  // Target.getTargets. An unreadable reply gives an empty list.
  boost::asio::awaitable<CdpResult<std::vector<TargetInfo>>> cdp_get_targets();
  // The same, telling an unreadable reply (no result, no targetInfos array,
  // an element that is not a target) as nullopt apart from an empty list.
  boost::asio::awaitable<CdpResult<std::optional<std::vector<TargetInfo>>>> cdp_get_targets_checked();

  // The cached session when there is one (nothing sent); otherwise
  // Target.attachToTarget (flatten). SendError "No sessionId in response"
  // when the reply has no text result.sessionId.
  boost::asio::awaitable<CdpResult<std::string>> cdp_attach_to_target(std::string target_id);
  // Forgets the session, then Target.detachFromTarget; nothing sent for a
  // target that was never attached.
  boost::asio::awaitable<CdpResult<void>> cdp_detach_from_target(std::string target_id);
  boost::asio::awaitable<CdpResult<void>> set_discover_targets(bool discover);
  // Browser.close without waiting for its reply; reports nothing.
  boost::asio::awaitable<void> cdp_close_browser();

  boost::asio::awaitable<CdpResult<void>> cdp_enable_network(std::string target_id);
  boost::asio::awaitable<CdpResult<void>> cdp_enable_runtime(std::string target_id);
  boost::asio::awaitable<CdpResult<void>> cdp_enable_page(std::string target_id);
  boost::asio::awaitable<CdpResult<void>> cdp_navigate(std::string target_id, std::string url);

  // Runtime.evaluate with returnByValue; the reply's `result` object as it
  // came (a thrown exception included), JSON null when the reply has none.
  boost::asio::awaitable<CdpResult<boost::json::value>> cdp_evaluate(std::string target_id,
                                                                      std::string expression);
  boost::asio::awaitable<CdpResult<boost::json::value>> cdp_evaluate_in_context(
      std::string target_id, std::string expression, std::int64_t context_id);
  boost::asio::awaitable<CdpResult<boost::json::value>> evaluate_in_target(
      std::string target_id, std::string expression, std::optional<std::int64_t> context_id);

  // Page.addScriptToEvaluateOnNewDocument; the identifier, or "" when the
  // reply has none.
  boost::asio::awaitable<CdpResult<std::string>> cdp_add_script_on_new_document(std::string target_id,
                                                                                 std::string source);

  struct State;  // opaque; named here for the implementation's free functions

 private:
  // Every operation runs on this shared state, never on `this`, so a call in
  // flight does not depend on the manager object it was made through.
  std::shared_ptr<State> state_;
};

// Reads result.targetInfos of a Target.getTargets reply; nullopt when that
// is absent, not an array, or an element is not a target.
std::optional<std::vector<TargetInfo>> read_target_infos(const CdpResponse& response);

}  // namespace sorn_lib::cdp
