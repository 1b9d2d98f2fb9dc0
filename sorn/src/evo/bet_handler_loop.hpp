#pragma once
// The bet handler task of the evo strategy: takes the signal clients' bet
// requests one at a time from the signal server's queue, handles each with
// a BetHandler and broadcasts its one "bet_result" to the signal clients.
// It ends when the queue closes, or when `stop` changes or loses its sender
// (the strategy's stop or release), after finishing the request in hand.
#include "sorn/src/evo/bet_page.hpp"

#include <boost/asio/any_io_executor.hpp>
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include "common/async/watch.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace sorn_lib::evo {

// Logs the start, then runs the loop detached on `executor`.
void start_evo_bet_handler(boost::asio::any_io_executor executor,
                           infrastructure::ws_broadcast::BetRequestReceiver bet_receiver, std::shared_ptr<BetPage> page,
                           std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                           sorn::async::WatchReceiver<bool> stop);

boost::asio::awaitable<void> run_evo_bet_handler(infrastructure::ws_broadcast::BetRequestReceiver bet_receiver,
                                                 std::shared_ptr<BetPage> page,
                                                 std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                                                 sorn::async::WatchReceiver<bool> stop);

}  // namespace sorn_lib::evo
