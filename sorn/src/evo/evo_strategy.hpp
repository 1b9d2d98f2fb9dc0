#pragma once
// The live-dealer table strategy "evo": reads the table-game protocol of the
// captured game page, keeps each table's games, shoe, roads and statistics,
// and writes signal messages to its own signal server (and shoe datagrams
// over UDP). The StrategyManager gives set_options exclusive access, so the
// option fields need no lock; every per-table collection has its own.
//
// The operations live in one file per concept: options and handles here,
// frame dispatch, table registry, game frames, game states, shoe, frames the
// page sends and commands in their own files.
#include "sorn/src/analyzer/strategy/game_options.hpp"
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"
#include "sorn/src/evo/evo_log.hpp"
#include "sorn/src/analyzer/strategy/game_history.hpp"
#include "sorn/src/analyzer/strategy/shuffle_states.hpp"
#include "sorn/src/analyzer/strategy/statistics_store.hpp"
#include "sorn/src/evo/table_registry.hpp"
#include "sorn/src/infrastructure/udp/udp_sender.hpp"
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include "common/async/runtime.hpp"
#include "common/async/watch.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::evo {

namespace strategy = sorn_lib::analyzer::strategy;
using infrastructure::ws_broadcast::WsBroadcastServer;
// Shared with prog.
using strategy::ShoeSummaries;
using strategy::ShuffleStates;
using strategy::StatisticsStore;
using strategy::StatisticSnapshot;

class EvoStrategy final : public strategy::ParseStrategy {
 public:
  static constexpr std::string_view kId = "evo";
  static constexpr std::string_view kLogTarget = evo::kLogTarget;

  // Its signal server, delayed checks and datagram sends run on `executor`.
  explicit EvoStrategy(sorn::async::Executor executor);

  std::string_view id() const override { return kId; }
  strategy::StrategyDefinition definition() const override;
  strategy::OptionMap get_options() const override;
  void set_options(strategy::OptionMap options) override;
  std::vector<strategy::FilterPattern> http_filters() const override { return http_filters_; }
  std::vector<strategy::FilterPattern> ws_filters() const override { return ws_filters_; }
  std::optional<strategy::FilterMatch> match_http_filter(std::string_view url) const override;
  std::optional<strategy::FilterMatch> match_ws_filter(std::string_view url) const override;
  strategy::ParseOutcome parse_http(std::string_view filter, std::string_view url,
                                    const strategy::PayloadData& payload) const override;
  strategy::ParseOutcome parse_ws(std::string_view filter, std::string_view url,
                                  const strategy::PayloadData& payload) const override;
  strategy::ParseOutcome parse_ws_sent(std::string_view filter, std::string_view url,
                                       const strategy::PayloadData& payload) const override;
  sorn::Result<boost::json::value> execute_command(std::string_view command,
                                                   const boost::json::value& params) const override;
  std::vector<std::string_view> supported_commands() const override;

  void set_ws_result_store(strategy::ResultStoreHandle store) override;
  void set_app_handle(strategy::AppHandle app) override;
  void set_ws_instance_manager(strategy::InstanceManagerHandle manager) override;
  void set_cdp_manager(strategy::CdpSlot slot) override;
  void set_user_info(strategy::UserProfileSlot profile) override;
  // Closes the signal server so the next strategy can bind its port.
  boost::asio::awaitable<void> stop() override;

  // A frame already read as (type, args), after the filter and JSON checks.
  strategy::ParseOutcome handle_frame(std::string_view url, std::uint64_t content_length, std::string_view type,
                                      const boost::json::value& args) const;

  // The table id signal messages carry for a table key.
  std::string signal_table_id(std::string_view key) const;
  // Republishes the active tables while broadcasting is on.
  void broadcast_table_list() const;

  const strategy::ResultStoreHandle& ws_result_store() const { return ws_result_store_; }
  const strategy::AppHandle& app_handle() const { return app_handle_; }
  const strategy::InstanceManagerHandle& ws_instance_manager() const { return ws_instance_manager_; }
  const strategy::CdpSlot& cdp_manager() const { return cdp_manager_; }
  const strategy::UserProfileSlot& user_profile() const { return user_profile_; }
  const std::shared_ptr<WsBroadcastServer>& broadcast_server() const { return broadcast_server_; }
  const ShoeSummaries& shoe_summaries() const { return *shoe_summaries_; }

  using FrameHandler = strategy::ParseOutcome (EvoStrategy::*)(std::string_view url, std::uint64_t content_length,
                                                               const boost::json::value& args) const;

 private:
  // Received frames, one handler per type.
  strategy::ParseOutcome handle_balance(std::string_view url, std::uint64_t length,
                                        const boost::json::value& args) const;
  strategy::ParseOutcome handle_new_game(std::string_view url, std::uint64_t length,
                                         const boost::json::value& args) const;
  strategy::ParseOutcome handle_card_dealt(std::string_view url, std::uint64_t length,
                                           const boost::json::value& args) const;
  strategy::ParseOutcome handle_card_burned(std::string_view url, std::uint64_t length,
                                            const boost::json::value& args) const;
  strategy::ParseOutcome handle_available_tables(std::string_view url, std::uint64_t length,
                                                 const boost::json::value& args) const;
  strategy::ParseOutcome handle_game_frame(std::string_view url, std::uint64_t length,
                                           const boost::json::value& args) const;
  strategy::ParseOutcome handle_encoded_shoe_state(std::string_view url, std::uint64_t length,
                                                   const boost::json::value& args) const;
  // Frames the page sends.
  strategy::ParseOutcome handle_subscribe_table(std::string_view url, std::uint64_t length,
                                                const boost::json::value& args) const;
  strategy::ParseOutcome handle_unsubscribe_table(std::string_view url, std::uint64_t length,
                                                  const boost::json::value& args) const;

  // Sends the text to every connected client while broadcasting is on;
  // `build` runs only then.
  template <class Build>
  void send_signal(Build&& build) const {
    if (options_.ws_broadcast_enabled) broadcast_server_->broadcast(build());
  }
  void publish_table_list(std::vector<infrastructure::ws_broadcast::TableListItem> items) const;
  void publish_table_list_and_balance(double balance) const;
  void on_broadcast_enabled(bool enabled);
  void on_broadcast_port_changed(std::uint16_t port);
  std::string strategy_info_text() const;
  strategy::ParseOutcome result(std::string_view url, std::uint64_t length, boost::json::object details) const;
  // Records the table's shuffle state, tells the signal clients, and starts
  // the details both shuffle signals share.
  boost::json::object announce_shuffle(std::string_view table_id, std::uint64_t seq, bool shuffling) const;

  sorn::async::Executor executor_;
  std::vector<strategy::FilterPattern> http_filters_;
  std::vector<strategy::FilterPattern> ws_filters_;
  strategy::GameOptions options_;

  mutable TableRegistry tables_;
  std::shared_ptr<strategy::GameHistory> game_history_;
  std::shared_ptr<ShuffleStates> shuffle_states_;
  std::shared_ptr<ShoeSummaries> shoe_summaries_;
  std::shared_ptr<StatisticsStore> statistics_;
  std::shared_ptr<infrastructure::udp::UdpSender> udp_sender_;
  std::shared_ptr<WsBroadcastServer> broadcast_server_;

  strategy::ResultStoreHandle ws_result_store_;
  strategy::AppHandle app_handle_;
  strategy::InstanceManagerHandle ws_instance_manager_;
  strategy::CdpSlot cdp_manager_;
  strategy::UserProfileSlot user_profile_;
  // Held while the bet handler runs; stop() and release drop it, which ends
  // the handler after the request in hand.
  std::optional<sorn::async::WatchSender<bool>> bet_handler_stop_;
};

}  // namespace sorn_lib::evo
