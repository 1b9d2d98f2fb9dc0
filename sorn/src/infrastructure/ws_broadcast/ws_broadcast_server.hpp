#pragma once
// WsBroadcastServer: the signal WebSocket server on 127.0.0.1. It keeps what
// a new client is greeted with (table list, balance, strategy info, the last
// "shoe" text of each of the 1,000 tables updated most recently), carries every signal text to all connected
// clients (straight into each client's outbox, up to 256 waiting per client;
// a client further behind loses the oldest) and queues clients' bet requests (64) for the owning strategy's bet
// handler. It never builds messages: texts come complete from the strategies
// and go out byte for byte.
//
// Every operation may be called from any thread and never waits on the
// network. Releasing the server stops a listener it still runs.
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace sorn_lib::infrastructure::ws_broadcast {

class WsBroadcastServer {
 public:
  // Not started. Its tasks run on `executor` (the runtime).
  static std::shared_ptr<WsBroadcastServer> create(boost::asio::any_io_executor executor);
  ~WsBroadcastServer();
  WsBroadcastServer(const WsBroadcastServer&) = delete;
  WsBroadcastServer& operator=(const WsBroadcastServer&) = delete;

  // Stops a running server first, then starts a listener on 127.0.0.1:port
  // and returns before the port is bound: a failed bind shows only in the
  // log, and is_running() stays true until stop().
  void start(std::uint16_t port);
  // Closes the listening socket before it returns (so the port can be bound
  // again at once) and tells every connection to close with a close frame;
  // it does not wait for the connections to end.
  void stop();
  bool is_running() const;

  // To every client connected now. Never waits; dropped when none is.
  void broadcast(std::string text);
  // Kept for clients that connect later; nothing is sent now.
  void set_table_list(std::string text);
  void set_balance(std::string text);
  void set_strategy_info(std::string text);
  void set_snapshot(std::string table_id, std::string text);
  // The same for a text that is both kept and broadcast: one shared copy.
  void broadcast(SignalText text);
  void set_table_list(SignalText text);
  void set_balance(SignalText text);
  void set_snapshot(std::string table_id, SignalText text);
  // Texts that go to every client in this order and in one write.
  void broadcast_together(std::span<const SignalText> texts);

  // The bet request queue's receiving end: the first call gets it, every
  // later call nullopt. The queue lives as long as the server.
  std::optional<BetRequestReceiver> take_bet_receiver();

 private:
  struct State;
  explicit WsBroadcastServer(boost::asio::any_io_executor executor);

  std::unique_ptr<State> state_;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
