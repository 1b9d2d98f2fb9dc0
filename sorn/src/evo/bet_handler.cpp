#include "sorn/src/evo/bet_handler.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn/src/analyzer/websocket/send_script.hpp"
#include "sorn/src/evo/bet_messages.hpp"
#include "sorn/src/evo/evo_log.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include <array>
#include <optional>

namespace sorn_lib::evo {
namespace {

namespace ws = infrastructure::ws_broadcast;

// One request's three texts and what the page's acceptance of the first
// makes of the totals.
struct PageMessages {
  std::array<std::string, 3> texts;  // msg1, msg1b, msg2
  std::optional<ChipTotals> totals_once_accepted;
};

struct Step {
  std::string_view name;         // in "Bet {} CDP evaluate failed" and "Bet {} CDP result"
  std::string_view result_name;  // in "Bet {} send result"
};
constexpr std::array<Step, 3> kSteps{Step{"msg1", "msg1"}, Step{"msg1b", "msg1b (setChips)"},
                                     Step{"msg2", "msg2"}};

// Only amounts above zero are bets: a zero or negative amount would take
// chips off the page's table without a chip being placed.
SpotAmounts bet_amounts(const ws::BetData& bet) {
  SpotAmounts amounts{bet.player, bet.banker, bet.tie, bet.player_pair, bet.banker_pair};
  for (auto& amount : amounts)
    if (amount && *amount <= 0) amount.reset();
  return amounts;
}

bool any_present(const SpotAmounts& amounts) {
  for (const auto& amount : amounts)
    if (amount) return true;
  return false;
}

bool sum_fits(const SpotAmounts& amounts) {
  std::int64_t sum = 0;
  for (const auto& amount : amounts)
    if (amount && __builtin_add_overflow(sum, *amount, &sum)) return false;
  return true;
}




// One message through the page: an evaluation error (`failure`, already
// logged) or the page's verdict with its error text.
struct StepOutcome {
  std::optional<std::string> failure;
  bool accepted = false;
  std::string page_error;
};

boost::asio::awaitable<StepOutcome> send_step(PageEvaluator& evaluator, const analyzer::websocket::WsInstance& socket,
                                              const Step& step, const std::string& text) {
  auto reply = co_await evaluator.evaluate(socket.target_id,
                                           analyzer::websocket::build_send_script(socket.request_id, text),
                                           socket.context_id);
  StepOutcome outcome;
  if (!reply.ok()) {
    outcome.failure = reply.error().display();
    SORN_LOG_ERROR(kLogTarget, "[Evo] Bet {} CDP evaluate failed: {}", step.name, *outcome.failure);
    co_return outcome;
  }
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet {} CDP result: {}", step.name, sorn::json::to_text(*reply));
  const auto* value = script_value(*reply);
  outcome.accepted = verdict(value);
  outcome.page_error = page_error(value);
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet {} send result: success={}", step.result_name, outcome.accepted);
  co_return outcome;
}

}  // namespace

std::string report_bet_failure(std::string_view table_id, std::string_view game_id, std::string_view error) {
  SORN_LOG_WARN(kLogTarget, "[Evo] Bet failed: {}", error);
  return ws::bet_result_message(table_id, game_id, false, std::string(error));
}

BetHandler::BetHandler(std::shared_ptr<BetPage> page) : page_(std::move(page)) {}

boost::asio::awaitable<std::string> BetHandler::handle(const boost::json::value& request) {
  const ws::BetData bet = ws::read_bet_data(request);
  const std::string& table_id = bet.table_id;
  const std::string& game_id = bet.game_id;
  if (table_id.empty()) co_return report_bet_failure(table_id, game_id, "missing tableId");
  if (game_id.empty()) co_return report_bet_failure(table_id, game_id, "missing gameId");

  chips_.purge(table_id, game_id);
  const CumulativeChips::Key key{table_id, game_id};
  const std::int64_t balance = bet.balance.value_or(0);

  PageMessages messages;
  if (bet.action == "undo") {
    if (bet.undo_bet_type.empty() || !bet.undo_amount || *bet.undo_amount < 1)
      co_return report_bet_failure(table_id, game_id, "missing undoBetType or undoAmount");
    SORN_LOG_INFO(kLogTarget, "[Evo] Bet undo: table={}, type={}, amount={}", table_id, bet.undo_bet_type,
                  *bet.undo_amount);
    messages.totals_once_accepted = chips_.after_undo(key, undo_bet_spot(bet.undo_bet_type), *bet.undo_amount);
    const ChipTotals left = messages.totals_once_accepted.value_or(ChipTotals{});
    SORN_LOG_INFO(kLogTarget, "[Evo] Cumulative chips after undo: {}", describe_chips(left));
    messages.texts = {build_undo_request_message(table_id, game_id), build_undo_message(table_id, game_id),
                      build_undo_chip_log_message(table_id, game_id, bet.game_no, balance, bet.undo_bet_type,
                                                  *bet.undo_amount, left)};
  } else {
    const SpotAmounts amounts = bet_amounts(bet);
    if (!any_present(amounts)) co_return report_bet_failure(table_id, game_id, "no valid bet amounts");
    auto totals = chips_.after_bet(key, amounts);
    if (!totals.ok() || !sum_fits(amounts)) co_return report_bet_failure(table_id, game_id, "bet amount overflow");
    SORN_LOG_INFO(kLogTarget, "[Evo] Cumulative chips after bet: {}", describe_chips(*totals));
    messages.texts = {build_bet_request_message(table_id, game_id, amounts),
                      build_set_chips_message(table_id, game_id, *totals),
                      build_bet_chip_log_message(table_id, game_id, bet.game_no, balance, amounts)};
    messages.totals_once_accepted = std::move(*totals);
  }
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet msg1: {}", messages.texts[0]);
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet msg1b (setChips): {}", messages.texts[1]);
  SORN_LOG_INFO(kLogTarget, "[Evo] Bet msg2: {}", messages.texts[2]);

  auto open = co_await page_->active_sockets();
  const auto socket = analyzer::websocket::latest_connected(std::move(open), kBetSocketFilter);
  if (!socket) co_return report_bet_failure(table_id, game_id, "no active multitable WS instance");

  auto evaluator = co_await page_->connected_evaluator();
  if (!evaluator) co_return report_bet_failure(table_id, game_id, "CDP manager not connected");

  const auto failed = [&](std::string error) { return ws::bet_result_message(table_id, game_id, false, error); };
  const auto bet_request = co_await send_step(*evaluator, *socket, kSteps[0], messages.texts[0]);
  if (bet_request.failure) co_return failed(*bet_request.failure);
  if (!bet_request.accepted) co_return failed(bet_request.page_error);
  // The page holds the chips now; an undo of a game without totals changes none.
  if (messages.totals_once_accepted) chips_.commit(key, std::move(*messages.totals_once_accepted));

  const auto chips = co_await send_step(*evaluator, *socket, kSteps[1], messages.texts[1]);
  if (chips.failure) co_return failed(*chips.failure);
  if (!chips.accepted) co_return failed("setChips failed: " + chips.page_error);

  const auto log = co_await send_step(*evaluator, *socket, kSteps[2], messages.texts[2]);
  if (log.failure) co_return failed(*log.failure);
  co_return ws::bet_result_message(table_id, game_id, log.accepted, std::nullopt);
}

}  // namespace sorn_lib::evo
