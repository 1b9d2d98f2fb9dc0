/*
 * Runs the delayed closing-soon signal. It sleeps for the check's delay, then, under the game
 * history's write lock, confirms the game is still open and marks it. It builds the signal details
 * from that state and the table's games. After the lock is released, it pushes them to the results
 * store and the front end, and optionally to the signal server.
 */
#include "sorn/src/evo/bets_closing_soon.hpp"

#include "sorn/src/analyzer/websocket/result_store.hpp"
#include "sorn/src/cdp/frontend_events.hpp"
#include "sorn/src/evo/evo_log.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include "common/log/log.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

namespace sorn_lib::evo {

using analyzer::strategy::game_signal_details;

namespace ws = infrastructure::ws_broadcast;

boost::asio::awaitable<void> emit_bets_closing_soon(ClosingSoonCheck check) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor,
                                  std::chrono::milliseconds(check.delay_ms));
  co_await timer.async_wait(boost::asio::use_awaitable);

  boost::json::object details;
  {
    auto history = check.history->write();
    auto* entry = history.find(check.table_id, check.game_id);
    const bool open =
        entry && !entry->state.betsclosed_received && !entry->state.gameresult_value.has_value();
    if (!open) {
      SORN_LOG_DEBUG(kLogTarget, "[Evo] betsclosingsoon skipped (already closed): table={}, game_id={}",
                     check.table_id, check.game_id);
      co_return;
    }
    entry->state.mark_betsclosingsoon(check.seq);
    details = game_signal_details("betsclosingsoon", check.table_id, check.game_id, entry->state,
                                  history.table_games(check.table_id));
  }
  // The closing-soon signal carries no value of its own, and its seq is the one the check was
  // scheduled with.
  details.emplace("value", nullptr);
  details.emplace("seq", check.seq);
  boost::json::value data(std::move(details));

  {
    // The results lock is taken only after the history guard has gone out of scope, so the two
    // locks are never held together.
    auto results = co_await check.results->results().write();
    results->push_back(analyzer::strategy::StrategyParseResult::ws("evo", check.url, 0, data));
  }
  // data is moved into the front-end emit, which is why it is handed to the results store first.
  cdp::emit_parse_result(*check.app, "ws", "evo", check.url, 0, std::move(data));
  SORN_LOG_INFO(kLogTarget, "[Evo] betsclosingsoon emitted (delayed {}ms): table={}, game_id={}", check.delay_ms,
                check.table_id, check.game_id);
  // `broadcast` and signal_table_id are the values captured at scheduling, so turning broadcasting
  // off during the sleep does not stop this send.
  if (check.broadcast)
    check.server->broadcast(
        ws::betting_phase_message(ws::BettingPhase::closing_soon, check.signal_table_id, check.game_id));
}

}  // namespace sorn_lib::evo
