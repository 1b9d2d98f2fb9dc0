/*
 * Keeps the server's shared pieces in a State reached through a unique_ptr: the fanout, the kept
 * greeting texts, the bet queue's two ends and the current run. start() takes a new run id from
 * the fanout, installs it with its listening socket and spawns the listener with a
 * ConnectionContext of shared handles. stop() takes the run out under run_mutex and stops its
 * clients and socket outside the lock. The send and set methods only wrap texts and hand them on.
 */
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include "common/log/log.hpp"
#include "sorn/src/infrastructure/ws_broadcast/broadcast_listener.hpp"
#include "sorn/src/infrastructure/ws_broadcast/kept_messages.hpp"
#include "sorn/src/infrastructure/ws_broadcast/listening_socket.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_fanout.hpp"
#include "sorn/src/infrastructure/ws_broadcast/spawn_detached.hpp"

namespace sorn_lib::infrastructure::ws_broadcast {

namespace asio = boost::asio;

namespace {

// What start() leaves for stop(): the run whose connections to stop, and
// the listening socket to close.
struct Run {
  std::uint64_t id;
  std::shared_ptr<ListeningSocket> socket;
};

}  // namespace

struct WsBroadcastServer::State {
  State(asio::any_io_executor ex, BetRequestQueue bet_queue)
      : executor(ex),
        signals(std::make_shared<SignalFanout>()),
        kept(std::make_shared<KeptMessages>()),
        bets(std::move(bet_queue.sender)),
        bet_receiver(std::move(bet_queue.receiver)) {}

  asio::any_io_executor executor;
  // Held by shared_ptr so each ConnectionContext given to a listener shares the same fanout and
  // kept store.
  std::shared_ptr<SignalFanout> signals;
  std::shared_ptr<KeptMessages> kept;
  BetRequestSender bets;

  std::mutex run_mutex;
  std::optional<Run> run;

  std::mutex bet_receiver_mutex;
  // Optional so take_bet_receiver can hand it out once and leave nullopt behind.
  std::optional<BetRequestReceiver> bet_receiver;

  std::atomic<bool> running{false};
};

std::shared_ptr<WsBroadcastServer> WsBroadcastServer::create(asio::any_io_executor executor) {
  // Plain new, because the constructor is private and make_shared cannot reach it.
  return std::shared_ptr<WsBroadcastServer>(new WsBroadcastServer(std::move(executor)));
}

WsBroadcastServer::WsBroadcastServer(asio::any_io_executor executor)
    : state_(std::make_unique<State>(executor, make_bet_request_queue(executor))) {}

WsBroadcastServer::~WsBroadcastServer() { stop(); }

void WsBroadcastServer::start(std::uint16_t port) {
  if (state_->running.load()) stop();

  auto socket = std::make_shared<ListeningSocket>(state_->executor);
  std::uint64_t run_id = 0;
  std::optional<Run> replaced;
  {
    // Numbered under the lock: a replaced run is always an older one.
    std::lock_guard lock(state_->run_mutex);
    run_id = state_->signals->begin_run();
    replaced = std::exchange(state_->run, Run{run_id, socket});
  }
  // Carries the shared handles and this run's id into the listener.
  ConnectionContext context{state_->signals, state_->bets, state_->kept, run_id};
  // A start that raced another one: the run it replaced still gets stopped.
  if (replaced) {
    state_->signals->stop_run(replaced->id);
    replaced->socket->close();
  }
  state_->running.store(true);
  // The socket is moved into the listener coroutine but is still reachable through state_->run, so
  // stop() can close it.
  spawn_detached(state_->executor, run_broadcast_listener(port, std::move(socket), std::move(context)));
}

void WsBroadcastServer::stop() {
  std::optional<Run> run;
  {
    std::lock_guard lock(state_->run_mutex);
    // Swapping empties state_->run under the lock, so two stops never both close the same run; the
    // stopping work runs after the lock is released.
    run.swap(state_->run);
  }
  if (run) {
    state_->signals->stop_run(run->id);
    SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Shutdown signal sent");
    run->socket->close();
  }
  // Cleared even when no run was installed, as on a second stop().
  state_->running.store(false);
}

bool WsBroadcastServer::is_running() const { return state_->running.load(); }

void WsBroadcastServer::broadcast(std::string text) {
  // Each std::string overload wraps the text once into a shared, immutable SignalText before it
  // reaches the fanout or the kept store.
  state_->signals->send(make_signal_text(std::move(text)));
}

void WsBroadcastServer::set_table_list(std::string text) {
  state_->kept->table_list.set(make_signal_text(std::move(text)));
}

void WsBroadcastServer::set_balance(std::string text) {
  state_->kept->balance.set(make_signal_text(std::move(text)));
}

void WsBroadcastServer::set_strategy_info(std::string text) {
  state_->kept->strategy_info.set(make_signal_text(std::move(text)));
}

void WsBroadcastServer::set_snapshot(std::string table_id, std::string text) {
  state_->kept->snapshots.set(table_id, make_signal_text(std::move(text)));
}

void WsBroadcastServer::broadcast(SignalText text) { state_->signals->send(std::move(text)); }

void WsBroadcastServer::broadcast_together(std::span<const SignalText> texts) {
  state_->signals->send(texts);
}

void WsBroadcastServer::set_table_list(SignalText text) { state_->kept->table_list.set(std::move(text)); }

void WsBroadcastServer::set_balance(SignalText text) { state_->kept->balance.set(std::move(text)); }

void WsBroadcastServer::set_snapshot(std::string table_id, SignalText text) {
  state_->kept->snapshots.set(table_id, std::move(text));
}

std::optional<BetRequestReceiver> WsBroadcastServer::take_bet_receiver() {
  std::lock_guard lock(state_->bet_receiver_mutex);
  // The exchange happens under the mutex, so of two racing callers only one gets the receiver.
  return std::exchange(state_->bet_receiver, std::nullopt);
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
