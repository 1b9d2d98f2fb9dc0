// "baccarat.encodedShoeState": the shoe's finished games, turned into the
// table's shoe string, big road and bead plate; kept as its statistic,
// published as its "shoe" snapshot and sent as a UDP datagram.
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/evo/shoe_roads.hpp"
#include "sorn/src/analyzer/strategy/strategy_tasks.hpp"
#include "sorn/src/analyzer/strategy/frame_args.hpp"

#include "common/log/log.hpp"

namespace sorn_lib::evo {

using strategy::member_at;
using strategy::text_at;
using strategy::low32_at;

namespace ws = infrastructure::ws_broadcast;
namespace udp = infrastructure::udp;

namespace {

// Reads the stats counter under key as a 32-bit value.
std::int32_t counter(const boost::json::value& stats, std::string_view key) { return low32_at(stats, key); }

// Positional: gameCount, playerWins, bankerWins, ties, playerPairs and bankerPairs fill
// ShoeSummary in that order.
analyzer::strategy::ShoeSummary read_summary(const boost::json::value& stats) {
  return {counter(stats, "gameCount"), counter(stats, "playerWins"),  counter(stats, "bankerWins"),
          counter(stats, "ties"),      counter(stats, "playerPairs"), counter(stats, "bankerPairs")};
}

// Takes the sender, target and payload by value so they outlive the co_await. A failed send is
// only logged, with an empty error text when none is given.
boost::asio::awaitable<void> send_shoe_state_udp(std::shared_ptr<udp::UdpSender> sender, std::string target,
                                                 udp::ShoeUdpPayload payload) {
  auto sent = co_await sender->send_json(target, payload);
  if (sent.success)
    SORN_LOG_DEBUG(kLogTarget, "[Evo] UDP sent (encodedShoeState): table={}, {} bytes to {}", payload.table_id,
                   sent.bytes_sent, target);
  else
    SORN_LOG_WARN(kLogTarget, "[Evo] UDP send failed (encodedShoeState): table={}, error={}", payload.table_id,
                  sent.error.value_or(""));
}

}  // namespace

strategy::ParseOutcome EvoStrategy::handle_encoded_shoe_state(std::string_view url, std::uint64_t length,
                                                              const boost::json::value& args) const {
  // Needs tableId and an array history_v2. read_history drops invalid entries, so history_count
  // counts only the accepted ones.
  const auto table_id = text_at(args, "tableId");
  const auto* history = member_at(args, "history_v2");
  if (!table_id || !history || !history->is_array()) return std::nullopt;

  const auto entries = read_history(history->get_array());
  SORN_LOG_INFO(kLogTarget, "[Evo] encodedShoeState received: table={}, history_count={}", *table_id,
                entries.size());

  // stats is optional; without it, the table's stored summary is left as it was.
  if (const auto* stats = member_at(args, "stats")) {
    const auto summary = read_summary(*stats);
    shoe_summaries_->set(*table_id, summary);
    SORN_LOG_INFO(kLogTarget, "[Evo] encodedShoeState ShoeSummary: table={}, total={}, P={}, B={}, T={}",
                  *table_id, summary.total_games, summary.player_win_counter, summary.banker_win_counter,
                  summary.tie_counter);
  }

  // All three views are rebuilt from the full list, and the last field is 0.
  StatisticSnapshot snapshot{big_road(entries), bead_plate(entries), shoe_string(entries), 0};
  auto snapshot_json = snapshot.to_json();
  SORN_LOG_INFO(kLogTarget,
                "[Evo] encodedShoeState Statistic updated: table={}, shoe_len={}, bigRoad_cols={}, beadPlate_cols={}",
                *table_id, snapshot.shoe.size(), snapshot.big_road.size(), snapshot.bead_plate.size());

  // Stored before it is sent: a command never reads an older snapshot than
  // the clients already got.
  statistics_->set(*table_id, snapshot);
  // An empty shoe string sends no UDP datagram and publishes no snapshot, but the statistic is
  // still stored and the details are still returned.
  if (!snapshot.shoe.empty()) {
    if (options_.udp_enabled) {
      // The target is the host and port joined by a colon; for example, port 9000 appends ":9000".
      auto target = options_.udp_target_host + ":" + std::to_string(options_.udp_port);
      analyzer::strategy::spawn_task(executor_, send_shoe_state_udp(udp_sender_, std::move(target),
                                                udp::ShoeUdpPayload{"shoe", std::string(*table_id), snapshot.shoe}), "[Evo]", kLogTarget);
    }
    if (options_.ws_broadcast_enabled) {
      auto signal_id = signal_table_id(*table_id);
      auto text = ws::make_signal_text(
          ws::shoe_message(signal_id, snapshot.shoe, snapshot.big_road, snapshot.bead_plate));
      // The snapshot is kept under the signal table id before the same text is broadcast.
      broadcast_server_->set_snapshot(std::move(signal_id), text);
      broadcast_server_->broadcast(std::move(text));
    }
  }

  boost::json::object details(6);
  details.emplace("filter", "statistic");
  details.emplace("signal_type", "baccarat.encodedShoeState");
  details.emplace("table_id", *table_id);
  // seq is always 0 for this frame.
  details.emplace("seq", 0);
  details.emplace("data", std::move(snapshot_json));
  // statistic_snapshot carries every table's stored statistic, this one included.
  details.emplace("statistic_snapshot", statistics_->to_json());
  return result(url, length, std::move(details));
}

}  // namespace sorn_lib::evo
