#include "sorn/src/evo/bet_handler_loop.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn/src/evo/bet_handler.hpp"
#include "sorn/src/evo/evo_log.hpp"
#include "sorn/src/analyzer/strategy/strategy_tasks.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <variant>

namespace sorn_lib::evo {

using namespace boost::asio::experimental::awaitable_operators;

// The start is logged here, in the caller's order of events, rather than
// whenever the runtime first runs the task.
void start_evo_bet_handler(boost::asio::any_io_executor executor,
                           infrastructure::ws_broadcast::BetRequestReceiver bet_receiver, std::shared_ptr<BetPage> page,
                           std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                           sorn::async::WatchReceiver<bool> stop) {
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet handler loop started");
  analyzer::strategy::spawn_task(executor, run_evo_bet_handler(std::move(bet_receiver), std::move(page), std::move(server), std::move(stop)), "[Evo]", kLogTarget);
}

boost::asio::awaitable<void> run_evo_bet_handler(infrastructure::ws_broadcast::BetRequestReceiver bet_receiver,
                                                 std::shared_ptr<BetPage> page,
                                                 std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                                                 sorn::async::WatchReceiver<bool> stop) {
  BetHandler handler(std::move(page));
  for (;;) {
    auto next = co_await (bet_receiver.receive() || stop.changed());
    auto* request = std::get_if<0>(&next);
    if (request == nullptr || !request->has_value()) break;
    SORN_LOG_INFO(kLogTarget, "[Evo] Bet request received: {}", sorn::json::to_text(**request));
    server->broadcast(co_await handler.handle(**request));
  }
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet handler loop ended");
}

}  // namespace sorn_lib::evo
