#pragma once
// The multitable lobby strategy "prog": the application starts with it and
// falls back to it for every id it does not know. It learns the balance, the
// tables and the user's ids from three HTTP responses, follows each table's
// rounds on the lobby socket, and writes signal messages to its own signal
// server. The StrategyManager gives set_options exclusive access, so the
// option fields need no lock; every shared collection has its own.
//
// The operations live in one file per concept: options and handles here,
// HTTP responses, frame dispatch, tables and round signals in their own.
#include "sorn/src/analyzer/strategy/game_history.hpp"
#include "sorn/src/analyzer/strategy/game_options.hpp"
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"
#include "sorn/src/analyzer/strategy/shuffle_states.hpp"
#include "sorn/src/analyzer/strategy/statistics_store.hpp"
#include "sorn/src/infrastructure/udp/udp_sender.hpp"
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"
#include "sorn/src/prog/once_text.hpp"
#include "sorn/src/prog/prog_log.hpp"
#include "sorn/src/prog/table_registry.hpp"

#include "common/async/runtime.hpp"
#include "common/async/watch.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::prog {

namespace strategy = sorn_lib::analyzer::strategy;
using infrastructure::ws_broadcast::WsBroadcastServer;

// Finds or creates the body's game in `history` and applies the word to it;
// the game-signal details (without the url and length the caller adds), or
// nullopt when the body has no text "table" or no game id.
std::optional<boost::json::object> record_game_signal(strategy::GameHistory& history, std::string_view word,
                                                      const boost::json::value& body);

class ProgStrategy final : public strategy::ParseStrategy {
 public:
  static constexpr std::string_view kId = "prog";
  static constexpr std::string_view kLogTarget = prog::kLogTarget;

  // Its signal server runs on `executor`. Broadcasting is on, yet the server
  // starts only when options are applied.
  explicit ProgStrategy(sorn::async::Executor executor);
  // Stops the signal server, so the next strategy can bind its port.
  ~ProgStrategy() override;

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
  sorn::Result<boost::json::value> execute_command(std::string_view command,
                                                   const boost::json::value& params) const override;
  std::vector<std::string_view> supported_commands() const override;

  void set_ws_instance_manager(strategy::InstanceManagerHandle manager) override;
  void set_cdp_manager(strategy::CdpSlot slot) override;
  void set_user_info(strategy::UserProfileSlot profile) override;
  boost::asio::awaitable<void> stop() override;

  // The table id signal messages carry for a table key.
  std::string resolve_table_id(std::string_view key) const { return tables_.resolve_table_id(key); }
  // Publishes the active tables while broadcasting is on.
  void broadcast_table_list() const;

  const strategy::InstanceManagerHandle& ws_instance_manager() const { return ws_instance_manager_; }
  const strategy::CdpSlot& cdp_manager() const { return cdp_manager_; }
  const strategy::UserProfileSlot& user_profile() const { return user_profile_; }
  const std::shared_ptr<WsBroadcastServer>& broadcast_server() const { return broadcast_server_; }
  const ProgTableRegistry& tables() const { return tables_; }
  const strategy::ShoeSummaries& shoe_summaries() const { return *shoe_summaries_; }
  std::optional<std::string> user_id() const { return user_id_->get(); }
  std::optional<std::string> jsessionid() const { return jsessionid_->get(); }
  std::vector<std::string> active_table_ids() const;

  using CommandHandler = strategy::ParseOutcome (ProgStrategy::*)(std::string_view url, std::uint64_t content_length,
                                                                  const boost::json::value& body) const;

 private:
  // HTTP responses.
  strategy::ParseOutcome handle_balance_body(std::string_view url, const strategy::PayloadData& payload) const;
  strategy::ParseOutcome handle_table_name_body(std::string_view url, const strategy::PayloadData& payload) const;
  strategy::ParseOutcome handle_user_info_url(std::string_view url) const;

  // Lobby commands, one handler per word.
  strategy::ParseOutcome handle_game_signal(std::string_view url, std::uint64_t length,
                                            const boost::json::value& body) const;
  strategy::ParseOutcome handle_timer_signal(std::string_view url, std::uint64_t length,
                                             const boost::json::value& body) const;
  strategy::ParseOutcome handle_betsopen_signal(std::string_view url, std::uint64_t length,
                                                const boost::json::value& body) const;
  strategy::ParseOutcome handle_card_signal(std::string_view url, std::uint64_t length,
                                            const boost::json::value& body) const;
  strategy::ParseOutcome handle_betsclosingsoon_signal(std::string_view url, std::uint64_t length,
                                                       const boost::json::value& body) const;
  strategy::ParseOutcome handle_betsclosed_signal(std::string_view url, std::uint64_t length,
                                                  const boost::json::value& body) const;
  strategy::ParseOutcome handle_gameresult_signal(std::string_view url, std::uint64_t length,
                                                  const boost::json::value& body) const;
  strategy::ParseOutcome handle_start_dealing(std::string_view url, std::uint64_t length,
                                              const boost::json::value& body) const;
  strategy::ParseOutcome handle_tableconfig(std::string_view url, std::uint64_t length,
                                            const boost::json::value& body) const;
  strategy::ParseOutcome handle_tablesorder(std::string_view url, std::uint64_t length,
                                            const boost::json::value& body) const;
  strategy::ParseOutcome handle_statistic_signal(std::string_view url, std::uint64_t length,
                                                 const boost::json::value& body) const;
  strategy::ParseOutcome handle_shoe_summary(std::string_view url, std::uint64_t length,
                                             const boost::json::value& body) const;
  strategy::ParseOutcome handle_startshuffling(std::string_view url, std::uint64_t length,
                                               const boost::json::value& body) const;
  strategy::ParseOutcome handle_endshuffling(std::string_view url, std::uint64_t length,
                                             const boost::json::value& body) const;
  strategy::ParseOutcome shuffle_signal(std::string_view url, std::uint64_t length, const boost::json::value& body,
                                        bool shuffling) const;

  // Records the signal and returns its result; `message` builds the signal
  // text from the resolved table id, sent only while broadcasting is on.
  template <class Message>
  strategy::ParseOutcome round_signal(std::string_view word, std::string_view url, std::uint64_t length,
                                      const boost::json::value& body, Message&& message) const;
  void on_broadcast_enabled(bool enabled);
  void on_broadcast_port_changed(std::uint16_t port);
  void publish_strategy_info() const;
  void start_bet_handler();
  strategy::ParseOutcome ws_result(std::string_view url, std::uint64_t length, boost::json::object details) const;

  sorn::async::Executor executor_;
  std::vector<strategy::FilterPattern> http_filters_;
  std::vector<strategy::FilterPattern> ws_filters_;
  strategy::GameOptions options_;

  mutable ProgTableRegistry tables_;
  mutable std::shared_mutex active_table_ids_mutex_;
  mutable std::vector<std::string> active_table_ids_;
  std::shared_ptr<strategy::GameHistory> game_history_;
  std::shared_ptr<strategy::ShuffleStates> shuffle_states_;
  std::shared_ptr<strategy::ShoeSummaries> shoe_summaries_;
  std::shared_ptr<strategy::StatisticsStore> statistics_;
  std::shared_ptr<infrastructure::udp::UdpSender> udp_sender_;
  std::shared_ptr<WsBroadcastServer> broadcast_server_;
  std::shared_ptr<OnceText> user_id_;
  std::shared_ptr<OnceText> jsessionid_;

  strategy::InstanceManagerHandle ws_instance_manager_;
  strategy::CdpSlot cdp_manager_;
  strategy::UserProfileSlot user_profile_;
  // Held while the bet handler runs; stop() and release drop it, which ends
  // the handler after the request in hand.
  std::optional<sorn::async::WatchSender<bool>> bet_handler_stop_;
};

}  // namespace sorn_lib::prog
