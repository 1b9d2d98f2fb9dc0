#include "sorn/src/evo/bet_handler_loop.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn/src/evo/bet_handler.hpp"
#include "sorn/src/evo/evo_log.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <variant>

namespace sorn_lib::evo {

using namespace boost::asio::experimental::awaitable_operators;

boost::asio::awaitable<void> run_evo_bet_handler(infrastructure::ws_broadcast::BetRequestReceiver bet_receiver,
                                                 std::shared_ptr<BetPage> page,
                                                 std::shared_ptr<infrastructure::ws_broadcast::WsBroadcastServer> server,
                                                 sorn::async::WatchReceiver<bool> stop) {
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet handler loop started");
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
