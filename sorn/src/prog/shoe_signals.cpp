// A table's shoe rather than one game: its roads ("statistic"), its win
// counters ("ShoeSummary") and its shuffles. The latest state per table is
// kept; the shoe goes out as the table's "shoe" snapshot and as a datagram.
#include "sorn/src/analyzer/strategy/frame_args.hpp"
#include "sorn/src/analyzer/strategy/strategy_tasks.hpp"
#include "sorn/src/analyzer/value_helpers.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"
#include "sorn/src/prog/prog_strategy.hpp"
#include "sorn/src/prog/signal_text.hpp"

#include "common/json/reader.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::prog {

namespace ws = infrastructure::ws_broadcast;
namespace udp = infrastructure::udp;
using strategy::member_at;
using strategy::text_at;

namespace {

// Inner arrays kept in order, each reduced to its strings; anything else
// dropped.
strategy::Road road_list(const boost::json::value& roads, std::string_view key) {
  strategy::Road out;
  const auto* road = member_at(roads, key);
  if (!road || !road->is_array()) return out;
  for (const auto& column : road->get_array()) {
    const auto* cells = column.if_array();
    if (!cells) continue;
    // Example: [["B","P"],5,["T",1]] becomes [["B","P"],["T"]]; the 5 and the 1 are dropped.
    auto& kept = out.emplace_back();
    for (const auto& cell : *cells)
      if (const auto* text = cell.if_string()) kept.emplace_back(*text);
  }
  return out;
}

std::string debug_text(const std::optional<std::string>& text) {
  // Formats the optional send error for the log as Some("…") or None.
  return text ? fmt::format("Some(\"{}\")", *text) : std::string("None");
}

// The sender is shared and the target and payload are taken by value, so all three outlive the
// handler that spawned this task. A failure is only logged, never retried.
boost::asio::awaitable<void> send_prog_shoe_udp(std::shared_ptr<udp::UdpSender> sender, std::string target,
                                                udp::ShoeUdpPayload payload) {
  auto sent = co_await sender->send_json(target, payload);
  if (sent.success)
    SORN_LOG_DEBUG(kLogTarget, "[Prog] UDP sent: table={}, {} bytes to {}", payload.table_id, sent.bytes_sent, target);
  else
    SORN_LOG_WARN(kLogTarget, "[Prog] UDP send failed: table={}, error={}", payload.table_id, debug_text(sent.error));
}

}  // namespace

strategy::ParseOutcome ProgStrategy::handle_statistic_signal(std::string_view url, std::uint64_t length,
                                                             const boost::json::value& body) const {
  const auto table = text_at(body, "table");
  // Unlike the other shoe signals, a missing table returns without a log line.
  if (!table) return std::nullopt;
  const auto seq = strategy::unsigned_at(body, "seq");
  // A value that is not a text counts as an empty object.
  const auto text = text_at(body, "value").value_or("{}");
  // A value that is not valid JSON is logged and dropped, and nothing is stored for the table.
  auto roads = sorn::json::parse_value(text);
  if (!roads.ok()) {
    SORN_LOG_WARN(kLogTarget, "[Prog] statistic signal: failed to parse value JSON: {}", roads.error());
    return std::nullopt;
  }

  strategy::StatisticSnapshot snapshot{road_list(*roads, "bigRoad"), road_list(*roads, "beadPlate"), {}, seq};
  // The shoe is built from the bead plate alone; the big road is only passed along.
  snapshot.shoe = analyzer::road_cells_to_shoe(snapshot.bead_plate);
  SORN_LOG_INFO(kLogTarget, "[Prog] Statistic updated: table={}, seq={}, shoe_len={}, bigRoad_rows={}, beadPlate_rows={}",
                *table, seq, snapshot.shoe.size(), snapshot.big_road.size(), snapshot.bead_plate.size());
  // The JSON is taken now because snapshot is moved into statistics_ further down.
  auto snapshot_json = snapshot.to_json();

  // An empty shoe is still stored and reported, but it is neither sent over UDP nor broadcast.
  if (!snapshot.shoe.empty()) {
    if (options_.udp_enabled) {
      // Host "h" with port 9000 gives the target "h:9000".
      auto target = options_.udp_target_host + ":" + std::to_string(options_.udp_port);
      // The send is spawned, not awaited, so this parse returns before the datagram goes out.
      strategy::spawn_task(executor_,
                           send_prog_shoe_udp(udp_sender_, std::move(target),
                                              udp::ShoeUdpPayload{"shoe", std::string(*table), snapshot.shoe}),
                           kTag, kLogTarget);
    }
    if (options_.ws_broadcast_enabled) {
      auto table_id = resolve_table_id(*table);
      auto message = ws::make_signal_text(
          ws::shoe_message(table_id, snapshot.shoe, snapshot.big_road, snapshot.bead_plate));
      // The latest shoe is kept as the snapshot for the resolved table id, under the same key the
      // broadcast message carries.
      broadcast_server_->set_snapshot(std::move(table_id), message);
      broadcast_server_->broadcast(std::move(message));
    }
  }
  // The store is keyed by the raw table key, not the resolved id.
  statistics_->set(*table, std::move(snapshot));

  boost::json::object details(6);
  details.emplace("filter", "statistic");
  details.emplace("signal_type", "statistic");
  details.emplace("table_id", *table);
  details.emplace("seq", seq);
  details.emplace("data", std::move(snapshot_json));
  // The whole store is reported, not just this table.
  details.emplace("statistic_snapshot", statistics_->to_json());
  return ws_result(url, length, std::move(details));
}

// Kept and reported, never sent.
strategy::ParseOutcome ProgStrategy::handle_shoe_summary(std::string_view url, std::uint64_t length,
                                                         const boost::json::value& body) const {
  const auto table = text_at(body, "table");
  if (!table) {
    SORN_LOG_WARN(kLogTarget, "[Prog] ShoeSummary signal: failed to extract table_id from payload");
    return std::nullopt;
  }
  const auto seq = strategy::unsigned_at(body, "seq");
  auto counter = [&](std::string_view key) { return counter_value(member_at(body, key)); };
  // The counters are read in this order: total, player wins, banker wins, tie, player pair, banker
  // pair. Each one goes through counter_value, so a missing key gets that function's default.
  const strategy::ShoeSummary summary{counter("totalGames"),      counter("playerWinCounter"),
                                      counter("bankerWinCounter"), counter("tieCounter"),
                                      counter("playerPairCounter"), counter("bankerPairCounter")};
  // Overwrites the table's earlier summary; only the latest is kept.
  shoe_summaries_->set(*table, summary);
  SORN_LOG_INFO(kLogTarget, "[Prog] ShoeSummary updated: table={}, total={}, P={}, B={}, T={}", *table,
                summary.total_games, summary.player_win_counter, summary.banker_win_counter, summary.tie_counter);

  boost::json::object details(6);
  details.emplace("filter", "shoe_summary");
  details.emplace("signal_type", "ShoeSummary");
  details.emplace("table_id", *table);
  details.emplace("seq", seq);
  details.emplace("summary", summary.to_json());
  details.emplace("shoe_summaries", shoe_summaries_->to_json());
  return ws_result(url, length, std::move(details));
}

strategy::ParseOutcome ProgStrategy::handle_startshuffling(std::string_view url, std::uint64_t length,
                                                           const boost::json::value& body) const {
  return shuffle_signal(url, length, body, true);
}

strategy::ParseOutcome ProgStrategy::handle_endshuffling(std::string_view url, std::uint64_t length,
                                                         const boost::json::value& body) const {
  return shuffle_signal(url, length, body, false);
}

strategy::ParseOutcome ProgStrategy::shuffle_signal(std::string_view url, std::uint64_t length,
                                                    const boost::json::value& body, bool shuffling) const {
  // The same word names the signal in the log and in signal_type.
  const std::string_view word = shuffling ? "startshuffling" : "endshuffling";
  const auto table = text_at(body, "table");
  if (!table) {
    SORN_LOG_WARN(kLogTarget, "[Prog] {} signal: failed to extract table_id from payload", word);
    return std::nullopt;
  }
  const auto seq = strategy::unsigned_at(body, "seq");
  // The state is set before the snapshot below, so the reported states include this change.
  shuffle_states_->set(*table, shuffling);
  if (shuffling)
    SORN_LOG_INFO(kLogTarget, "[Prog] Shuffle started: table={}, seq={}", *table, seq);
  else
    SORN_LOG_INFO(kLogTarget, "[Prog] Shuffle ended: table={}, seq={}", *table, seq);
  auto states = shuffle_states_->to_json();
  if (options_.ws_broadcast_enabled)
    broadcast_server_->broadcast(ws::shuffling_message(shuffling, resolve_table_id(*table)));

  boost::json::object details(6);
  details.emplace("filter", "shuffle_signal");
  details.emplace("signal_type", word);
  details.emplace("table_id", *table);
  details.emplace("seq", seq);
  details.emplace("shuffling", shuffling);
  details.emplace("shuffle_states", std::move(states));
  return ws_result(url, length, std::move(details));
}

}  // namespace sorn_lib::prog
