#pragma once
// The bet handler task of a game strategy: takes the signal clients' bet
// requests one at a time from the signal server's queue, hands each to the
// strategy's handler and broadcasts its one "bet_result" to the signal
// clients. It ends when the queue closes, or when `stop` changes or loses
// its sender (the strategy's stop or release), after finishing the request
// in hand.
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include "common/async/watch.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

// One request's "bet_result" text; requests never overlap.
using BetRequestHandler = std::function<boost::asio::awaitable<std::string>(const boost::json::value& request)>;

struct BetLoopLog {
  std::string_view tag;         // "[Evo]", a literal
  std::string_view log_target;  // a literal
};

// Logs "{tag} Bet handler loop started", then runs the loop detached on
// `executor`.
void start_bet_handler(boost::asio::any_io_executor executor,
                       infrastructure::ws_broadcast::BetRequestReceiver bet_receiver, BetRequestHandler handler,
                       std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                       sorn::async::WatchReceiver<bool> stop, BetLoopLog log);

boost::asio::awaitable<void> run_bet_handler(infrastructure::ws_broadcast::BetRequestReceiver bet_receiver,
                                             BetRequestHandler handler,
                                             std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                                             sorn::async::WatchReceiver<bool> stop, BetLoopLog log);

}  // namespace sorn_lib::analyzer::strategy
