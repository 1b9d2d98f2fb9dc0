/*
 * The manager's typed DevTools calls, each written as a free coroutine that takes its own copy of
 * the shared state pointer. Every request goes through send_via, which holds the connection slot's
 * read lock until the reply arrives. connect_state and disconnect_state take the write lock, so
 * they wait for those requests to finish. Calls addressed to a target first copy the session id
 * out of the map, then send with it. The map is filled by attach_to_target and emptied by
 * detach_from_target and disconnect_state. abort_connection works on its own: it calls the stored
 * closer under a plain mutex and never awaits the async lock.
 */
#include "sorn/src/cdp/request_manager.hpp"

#include "common/log/log.hpp"

#include <boost/json/object.hpp>

#include <mutex>
#include <utility>

namespace sorn_lib::cdp {

namespace asio = boost::asio;
namespace json = boost::json;

struct CdpManager::State {
  State(sorn::async::Executor executor, std::uint16_t p, ConnectionOptions o)
      : connection(executor), sessions(executor), port(p), options(o) {}

  sorn::async::RwLock<std::optional<CdpConnection>> connection;
  sorn::async::RwLock<std::unordered_map<std::string, std::string>> sessions;
  std::uint16_t port;
  ConnectionOptions options;
  // closer_mutex is a plain mutex, not the async lock, so abort_connection (a synchronous call)
  // can read closer without waiting behind requests that hold the connection lock.
  std::mutex closer_mutex;
  std::function<void()> closer;  // of the connection held last
};

namespace {

using State = CdpManager::State;
using StatePtr = std::shared_ptr<State>;

constexpr const char* kTarget = "sorn_lib::cdp::request_manager";

// The read lock stays held for the whole request, reply wait included, so a
// writer (connect, disconnect) waits for requests in flight.
asio::awaitable<CdpResult<CdpResponse>> send_via(StatePtr state, std::optional<std::string> session_id,
                                                 std::string method, std::optional<json::value> params) {
  auto guard = co_await state->connection.read();
  const std::optional<CdpConnection>& connection = *guard;
  if (!connection) co_return CdpClientError::connection_closed();
  co_return co_await connection->send_command(std::move(method), std::move(params), std::move(session_id));
}

// Returns a copy of the session id, so the read lock is released when this coroutine returns,
// before any request is sent with that id.
asio::awaitable<std::optional<std::string>> session_of(StatePtr state, std::string target_id) {
  auto guard = co_await state->sessions.read();
  auto it = guard->find(target_id);
  if (it == guard->end()) co_return std::nullopt;
  co_return it->second;
}

asio::awaitable<CdpResult<CdpResponse>> send_to_target_via(StatePtr state, std::string target_id,
                                                           std::string method,
                                                           std::optional<json::value> params) {
  // The lookup and the send take their locks one after the other. A detach or disconnect that runs
  // in between does not stop the send from using the id read here.
  auto session = co_await session_of(state, target_id);
  if (!session) co_return CdpClientError::send("No session for target: " + target_id);
  co_return co_await send_via(std::move(state), std::move(session), std::move(method), std::move(params));
}

// Only a failed lookup or transport failure is reported; a reply that carries a DevTools error
// still gives success, and its content is dropped.
asio::awaitable<CdpResult<void>> send_to_target_ignoring_reply(StatePtr state, std::string target_id,
                                                               std::string method,
                                                               std::optional<json::value> params = {}) {
  auto reply = co_await send_to_target_via(std::move(state), std::move(target_id), std::move(method),
                                           std::move(params));
  if (!reply) co_return reply.error();
  co_return CdpResult<void>{};
}

// Gives nullptr in three cases: the reply has no result, the result is not an object (for example
// an array), or the key is missing.
const json::value* result_member(const CdpResponse& response, std::string_view key) {
  if (!response.result || !response.result->is_object()) return nullptr;
  return response.result->get_object().if_contains(key);
}

// nullopt also covers a member of the wrong type. For example, {"sessionId": 5} yields nullopt,
// the same as a missing member.
std::optional<std::string> result_text(const CdpResponse& response, std::string_view key) {
  const json::value* v = result_member(response, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string(v->get_string());
}

// Transport failures come back as errors. The reply's shape is judged by read_target_infos, whose
// nullopt is passed through untouched.
asio::awaitable<CdpResult<std::optional<std::vector<TargetInfo>>>> get_targets_checked(StatePtr state) {
  auto reply = co_await send_via(std::move(state), std::nullopt, "Target.getTargets", std::nullopt);
  if (!reply) co_return reply.error();
  co_return read_target_infos(*reply);
}

asio::awaitable<CdpResult<std::vector<TargetInfo>>> get_targets(StatePtr state) {
  auto listed = co_await get_targets_checked(std::move(state));
  if (!listed) co_return listed.error();
  // An unreadable reply becomes an empty list here, so callers of this form cannot tell it apart
  // from a browser with no targets.
  co_return std::move(*listed).value_or(std::vector<TargetInfo>{});
}

asio::awaitable<CdpResult<std::string>> attach_to_target(StatePtr state, std::string target_id) {
  // A cached session is returned as is; Chrome is not asked whether it lives.
  if (auto cached = co_await session_of(state, target_id)) co_return std::move(*cached);
  json::object params;
  params["targetId"] = target_id;
  params["flatten"] = true;
  // state is copied, not moved, because it is used again below to store the new session.
  auto reply = co_await send_via(state, std::nullopt, "Target.attachToTarget", json::value(std::move(params)));
  if (!reply) co_return reply.error();
  auto session = result_text(*reply, "sessionId");
  if (!session) co_return CdpClientError::send("No sessionId in response");
  {
    auto guard = co_await state->sessions.write();
    // Two concurrent attaches to the same uncached target both send Target.attachToTarget.
    // insert_or_assign keeps whichever session is stored last, and each caller gets its own
    // reply's id.
    guard->insert_or_assign(std::move(target_id), *session);
  }
  co_return std::move(*session);
}

asio::awaitable<CdpResult<void>> detach_from_target(StatePtr state, std::string target_id) {
  std::optional<std::string> session;
  {
    auto guard = co_await state->sessions.write();
    // extract gives an empty node when the target is absent. The session is removed before the
    // detach request is sent, so the map no longer holds it even if that send then fails.
    if (auto node = guard->extract(target_id)) session = std::move(node.mapped());
  }
  if (!session) co_return CdpResult<void>{};
  json::object params;
  params["sessionId"] = std::move(*session);
  auto reply = co_await send_via(std::move(state), std::nullopt, "Target.detachFromTarget",
                                 json::value(std::move(params)));
  if (!reply) co_return reply.error();
  co_return CdpResult<void>{};
}

asio::awaitable<CdpResult<void>> discover_targets(StatePtr state, bool discover) {
  SORN_LOG_INFO(kTarget, "[CdpManager] Target.setDiscoverTargets(discover: {})", discover);
  json::object params;
  params["discover"] = discover;
  // The reply is logged in full. An error reply is still returned as success.
  auto reply = co_await send_via(std::move(state), std::nullopt, "Target.setDiscoverTargets",
                                 json::value(std::move(params)));
  if (!reply) co_return reply.error();
  SORN_LOG_INFO(kTarget, "[CdpManager] Target.setDiscoverTargets response: {}", debug_string(*reply));
  co_return CdpResult<void>{};
}

asio::awaitable<void> close_browser(StatePtr state) {
  auto guard = co_await state->connection.read();
  const std::optional<CdpConnection>& connection = *guard;
  // The read lock makes this wait behind a connect or disconnect in progress. With no connection
  // it does nothing, and the outcome of the send is not reported.
  if (connection) co_await connection->send_command_no_wait("Browser.close", std::nullopt);
}

asio::awaitable<CdpResult<json::value>> evaluate(StatePtr state, std::string target_id,
                                                 std::string expression,
                                                 std::optional<std::int64_t> context_id) {
  json::object params;
  params["expression"] = std::move(expression);
  params["returnByValue"] = true;
  // contextId is added only when a value is given; without it, the browser's default context is
  // used.
  if (context_id) params["contextId"] = *context_id;
  auto reply = co_await send_to_target_via(std::move(state), std::move(target_id), "Runtime.evaluate",
                                           json::value(std::move(params)));
  if (!reply) co_return reply.error();
  // A reply with no result, for example one that carries only a DevTools error, becomes JSON null
  // rather than a failure.
  if (!reply->result) co_return json::value(nullptr);
  co_return std::move(*reply->result);
}

asio::awaitable<CdpResult<std::string>> add_script_on_new_document(StatePtr state, std::string target_id,
                                                                   std::string source) {
  json::object params;
  params["source"] = std::move(source);
  auto reply = co_await send_to_target_via(std::move(state), std::move(target_id),
                                           "Page.addScriptToEvaluateOnNewDocument",
                                           json::value(std::move(params)));
  if (!reply) co_return reply.error();
  co_return result_text(*reply, "identifier").value_or(std::string{});
}

asio::awaitable<CdpResult<void>> connect_state(StatePtr state) {
  // The connection is opened before the write lock is taken, so requests on a held connection go
  // on during the handshake. A failure returns here and leaves the slot untouched.
  auto connection = co_await CdpConnection::connect(state->port, state->options);
  if (!connection) co_return connection.error();
  auto guard = co_await state->connection.write();
  {
    // The closer is replaced while the write guard is still held, so it always belongs to the
    // connection that is about to be installed.
    std::lock_guard lock(state->closer_mutex);
    state->closer = connection->closer();
  }
  *guard = std::move(*connection);  // a held connection is dropped, which ends it
  co_return CdpResult<void>{};
}

asio::awaitable<std::optional<CdpEventReceiver>> take_receiver(StatePtr state) {
  // The write lock is needed because taking the receiver changes the held connection.
  auto guard = co_await state->connection.write();
  if (!*guard) co_return std::nullopt;
  co_return (*guard)->take_event_receiver();
}

asio::awaitable<void> disconnect_state(StatePtr state) {
  std::optional<CdpConnection> connection;
  {
    auto guard = co_await state->connection.write();
    // The connection is moved out and the lock released before shutdown is awaited. Other
    // coroutines can take the lock again during shutdown; a connect that runs then installs a new
    // connection.
    connection = std::exchange(*guard, std::nullopt);
  }
  if (connection) {
    co_await connection->request_shutdown();
    // Drops the connection only after its shutdown request has been awaited.
    connection.reset();
  }
  // The session map is cleared only after the connection is gone. A send that looks up a session
  // in between fails with ConnectionClosed.
  auto guard = co_await state->sessions.write();
  guard->clear();
}

}  // namespace

// All or nothing. If the third of five elements is not a target, the whole result is nullopt and
// the two already read are discarded.
std::optional<std::vector<TargetInfo>> read_target_infos(const CdpResponse& response) {
  const json::value* infos = result_member(response, "targetInfos");
  if (infos == nullptr || !infos->is_array()) return std::nullopt;
  std::vector<TargetInfo> out;
  out.reserve(infos->get_array().size());
  for (const json::value& item : infos->get_array()) {
    auto target = target_info_from_value(item);
    if (!target) return std::nullopt;
    out.push_back(std::move(*target));
  }
  return out;
}

CdpManager::CdpManager(sorn::async::Executor executor, std::uint16_t port, ConnectionOptions options)
    : state_(std::make_shared<State>(std::move(executor), port, options)) {}

std::uint16_t CdpManager::port() const { return state_->port; }

asio::awaitable<CdpResult<void>> CdpManager::connect() { return connect_state(state_); }

asio::awaitable<std::optional<CdpEventReceiver>> CdpManager::take_event_receiver() {
  return take_receiver(state_);
}

asio::awaitable<void> CdpManager::disconnect() { return disconnect_state(state_); }

void CdpManager::abort_connection() {
  std::function<void()> closer;
  {
    std::lock_guard lock(state_->closer_mutex);
    closer = state_->closer;
  }
  // The closer is called after the mutex is released, so a closer that runs long does not block
  // connect_state, which also takes that mutex. Before the first successful connect, closer is
  // empty and nothing happens.
  if (closer) closer();
}

asio::awaitable<CdpResult<CdpResponse>> CdpManager::send_to_browser(std::string method,
                                                                    std::optional<json::value> params) {
  return send_via(state_, std::nullopt, std::move(method), std::move(params));
}

asio::awaitable<CdpResult<CdpResponse>> CdpManager::send_to_target(std::string target_id, std::string method,
                                                                   std::optional<json::value> params) {
  return send_to_target_via(state_, std::move(target_id), std::move(method), std::move(params));
}

asio::awaitable<CdpResult<CdpResponse>> CdpManager::send_to_session(std::string session_id,
                                                                    std::string method,
                                                                    std::optional<json::value> params) {
  return send_via(state_, std::move(session_id), std::move(method), std::move(params));
}

asio::awaitable<CdpResult<std::vector<TargetInfo>>> CdpManager::cdp_get_targets() {
  return get_targets(state_);
}

asio::awaitable<CdpResult<std::optional<std::vector<TargetInfo>>>> CdpManager::cdp_get_targets_checked() {
  return get_targets_checked(state_);
}

asio::awaitable<CdpResult<std::string>> CdpManager::cdp_attach_to_target(std::string target_id) {
  return attach_to_target(state_, std::move(target_id));
}

asio::awaitable<CdpResult<void>> CdpManager::cdp_detach_from_target(std::string target_id) {
  return detach_from_target(state_, std::move(target_id));
}

asio::awaitable<CdpResult<void>> CdpManager::set_discover_targets(bool discover) {
  return discover_targets(state_, discover);
}

asio::awaitable<void> CdpManager::cdp_close_browser() { return close_browser(state_); }

asio::awaitable<CdpResult<void>> CdpManager::cdp_enable_network(std::string target_id) {
  // The enable and navigate calls below all go through send_to_target_ignoring_reply, so only a
  // missing session or a transport failure is reported.
  return send_to_target_ignoring_reply(state_, std::move(target_id), "Network.enable");
}

asio::awaitable<CdpResult<void>> CdpManager::cdp_enable_runtime(std::string target_id) {
  return send_to_target_ignoring_reply(state_, std::move(target_id), "Runtime.enable");
}

asio::awaitable<CdpResult<void>> CdpManager::cdp_enable_page(std::string target_id) {
  return send_to_target_ignoring_reply(state_, std::move(target_id), "Page.enable");
}

asio::awaitable<CdpResult<void>> CdpManager::cdp_navigate(std::string target_id, std::string url) {
  json::object params;
  params["url"] = std::move(url);
  return send_to_target_ignoring_reply(state_, std::move(target_id), "Page.navigate",
                                       json::value(std::move(params)));
}

asio::awaitable<CdpResult<json::value>> CdpManager::cdp_evaluate(std::string target_id,
                                                                 std::string expression) {
  // This is the same as evaluate_in_target called with nullopt.
  return evaluate(state_, std::move(target_id), std::move(expression), std::nullopt);
}

asio::awaitable<CdpResult<json::value>> CdpManager::cdp_evaluate_in_context(std::string target_id,
                                                                            std::string expression,
                                                                            std::int64_t context_id) {
  return evaluate(state_, std::move(target_id), std::move(expression), context_id);
}

asio::awaitable<CdpResult<json::value>> CdpManager::evaluate_in_target(
    std::string target_id, std::string expression, std::optional<std::int64_t> context_id) {
  return evaluate(state_, std::move(target_id), std::move(expression), context_id);
}

asio::awaitable<CdpResult<std::string>> CdpManager::cdp_add_script_on_new_document(std::string target_id,
                                                                                   std::string source) {
  return add_script_on_new_document(state_, std::move(target_id), std::move(source));
}

}  // namespace sorn_lib::cdp
