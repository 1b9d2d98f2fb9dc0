/*
 * Runs the bet handler as a detached coroutine. start_bet_handler logs, then spawns
 * run_bet_handler, which waits for whichever comes first: the next queued bet request or a change
 * of the stop watch. Each request is logged as compact JSON, awaited through the handler, and its
 * reply broadcast before the next wait, so requests are handled strictly one after another.
 */
#include "sorn/src/analyzer/strategy/bet_handler_loop.hpp"

#include "sorn/src/analyzer/strategy/strategy_tasks.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <variant>

namespace sorn_lib::analyzer::strategy {

using namespace boost::asio::experimental::awaitable_operators;

// The start is logged here, in the caller's order of events, rather than
// whenever the runtime first runs the task.
void start_bet_handler(boost::asio::any_io_executor executor,
                       infrastructure::ws_broadcast::BetRequestReceiver bet_receiver, BetRequestHandler handler,
                       std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                       sorn::async::WatchReceiver<bool> stop, BetLoopLog log) {
  SORN_LOG_INFO(log.log_target, "{} Bet handler loop started", log.tag);
  spawn_task(executor,
             run_bet_handler(std::move(bet_receiver), std::move(handler), std::move(server), std::move(stop), log),
             log.tag, log.log_target);
}

boost::asio::awaitable<void> run_bet_handler(infrastructure::ws_broadcast::BetRequestReceiver bet_receiver,
                                             BetRequestHandler handler,
                                             std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                                             sorn::async::WatchReceiver<bool> stop, BetLoopLog log) {
  for (;;) {
    // The || operator races both waits and gives a variant. Index 0 holds the receive outcome,
    // which reads as empty once the queue closes.
    auto next = co_await (bet_receiver.receive() || stop.changed());
    auto* request = std::get_if<0>(&next);
    // Index 1 means stop changed or lost its sender. Either way the loop ends, just as it does on
    // a closed queue.
    if (request == nullptr || !request->has_value()) break;
    SORN_LOG_INFO(log.log_target, "{} Bet request received: {}", log.tag, sorn::json::to_text(**request));
    auto reply = co_await handler(**request);
    // The reply is broadcast even if stop changed while the handler ran, because stop is only
    // looked at again at the next wait.
    server->broadcast(std::move(reply));
  }
  SORN_LOG_INFO(log.log_target, "{} Bet handler loop ended", log.tag);
}

}  // namespace sorn_lib::analyzer::strategy
