/*
 * Sets up the prog strategy's filters and shared stores, turns option changes into actions on its
 * signal server, and starts the bet handler. set_options passes two hooks to options_.apply.
 * Enabling broadcasting starts the server, publishes the table list, spawns the bet handler and
 * pushes the strategy info; disabling only stops the server. The CDP manager, instance manager and
 * user profile handles come in through setters and are read when the bet handler is built or the
 * info is published. The destructor and stop() stop the server in the same way.
 */
#include "sorn/src/prog/prog_strategy.hpp"

#include "sorn/src/analyzer/strategy/bet_handler_loop.hpp"
#include "sorn/src/analyzer/strategy/game_commands.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/prog/bet_handler.hpp"
#include "sorn/src/analyzer/strategy/user_profile.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include "common/async/rw_lock.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::prog {

using strategy::FilterKind;
using strategy::FilterPattern;
using strategy::MatchMode;
namespace ws = infrastructure::ws_broadcast;

// user_id_ and jsessionid_ are created once here and shared by pointer, so the bet handler built
// later reads the same user id that HTTP parsing fills in.
ProgStrategy::ProgStrategy(sorn::async::Executor executor)
    : executor_(executor),
      http_filters_{FilterPattern("balance", "api/wallet/balance"), FilterPattern("table_name", "/table_name.json"),
                    FilterPattern("user_info", "userId=")},
      // Two backslashes: "/game" then an optional backslash, so "/game" alone
      // is enough; the pattern is searched anywhere in the URL.
      ws_filters_{FilterPattern("multitable", "(/game\\\\?|JSESSIONID=|multiTable=true)").with_mode(MatchMode::regex)},
      game_history_(std::make_shared<strategy::GameHistory>(kTag, kLogTarget)),
      shuffle_states_(std::make_shared<strategy::ShuffleStates>()),
      shoe_summaries_(std::make_shared<strategy::ShoeSummaries>()),
      statistics_(std::make_shared<strategy::StatisticsStore>()),
      udp_sender_(std::make_shared<infrastructure::udp::UdpSender>()),
      broadcast_server_(WsBroadcastServer::create(executor)),
      user_id_(std::make_shared<OnceText>()),
      jsessionid_(std::make_shared<OnceText>()) {
  options_.ws_broadcast_enabled = true;
}

// The server is stopped first; resetting bet_handler_stop_ then drops the watch sender, which ends
// the handler's loop.
ProgStrategy::~ProgStrategy() {
  broadcast_server_->stop();
  bet_handler_stop_.reset();
}

strategy::StrategyDefinition ProgStrategy::definition() const {
  strategy::StrategyDefinition def(std::string(kId), "Progmatic Game 전략");
  def.description = "Progmatic 신호 추출/수집.";
  def.http_behavior = "잔고 및 테이블 목록 필터";
  def.ws_behavior = "게임 신호 수신 및 파싱";
  // The option list comes from GameOptions, the same type that get_options and set_options convert
  // through.
  def.options = strategy::GameOptions::definitions();
  return def;
}

strategy::OptionMap ProgStrategy::get_options() const { return options_.to_map(); }

void ProgStrategy::set_options(strategy::OptionMap options) {
  // Both hooks capture this, so they may only run while this strategy is alive.
  strategy::GameOptions::Hooks hooks{[this](bool enabled) { on_broadcast_enabled(enabled); },
                                     [this](std::uint16_t port) { on_broadcast_port_changed(port); }};
  options_.apply(options, kTag, kLogTarget, hooks);
}

// Runs right after `ws_broadcast_enabled` was stored, before a new port of
// the same map is applied: the server starts on the port held until now.
void ProgStrategy::on_broadcast_enabled(bool enabled) {
  if (!enabled) {
    if (broadcast_server_->is_running()) broadcast_server_->stop();
    return;
  }
  // Returning here keeps a second enable from restarting the server or spawning a second handler.
  if (broadcast_server_->is_running()) return;
  broadcast_server_->start(options_.ws_broadcast_port);
  // This runs after start, so the table list reaches a running server; the bet handler then takes
  // that server's receiver.
  broadcast_table_list();
  start_bet_handler();
  publish_strategy_info();
}

// Only the first start finds the receiver. The handler runs without a
// handle too: each request is then answered with the missing piece's error
// instead of vanishing.
void ProgStrategy::start_bet_handler() {
  auto receiver = broadcast_server_->take_bet_receiver();
  if (!receiver) {
    SORN_LOG_WARN(kLogTarget, "[Prog] bet_receiver already taken or unavailable");
    return;
  }
  if (cdp_manager_ == nullptr) SORN_LOG_WARN(kLogTarget, "[Prog] cdp_manager not injected");
  if (ws_instance_manager_ == nullptr) SORN_LOG_WARN(kLogTarget, "[Prog] ws_instance_manager not injected");
  // The watch starts at false. Its sender is kept in bet_handler_stop_ and its receiver goes to
  // the loop, so dropping the sender is what stops the loop.
  auto stop = sorn::async::make_watch(executor_, false);
  bet_handler_stop_.emplace(std::move(stop.sender));
  // The handler gets the shared user_id_, so an id learnt from a later HTTP response is visible to
  // requests it answers.
  auto handler = std::make_shared<ProgBetHandler>(
      std::make_shared<evo::CdpBetPage>(cdp_manager_, ws_instance_manager_), user_id_);
  // The lambda holds the handler's shared_ptr, which keeps the handler alive as long as the loop
  // keeps the lambda.
  strategy::start_bet_handler(
      executor_, std::move(*receiver), [handler](const boost::json::value& request) { return handler->handle(request); },
      broadcast_server_, std::move(stop.receiver), {kTag, kLogTarget});
  SORN_LOG_INFO(kLogTarget, "[Prog] Bet handler spawned");
}

void ProgStrategy::on_broadcast_port_changed(std::uint16_t port) {
  // The server is started with the new port, and the table list is sent again so it goes out on
  // that server.
  broadcast_server_->start(port);
  broadcast_table_list();
}

// Only a profile that is there and not being replaced right now is
// published; clients then get no strategy information at all.
void ProgStrategy::publish_strategy_info() const {
  if (!user_profile_) return;
  // try_read gives no guard while the profile is being replaced; the call then publishes nothing
  // and does not wait.
  auto guard = user_profile_->try_read();
  if (!guard) return;
  if (!(*guard)->has_value()) {
    SORN_LOG_WARN(kLogTarget, "[Prog] No user profile set, strategy_info not published");
    return;
  }
  // Three dereferences: the guard, the value it guards, then the optional profile inside that
  // value.
  const auto& profile = ***guard;
  broadcast_server_->set_strategy_info(ws::strategy_info_message(kId, profile.user_id, profile.tags));
  SORN_LOG_INFO(kLogTarget, "[Prog] strategy_info updated: user_id={}", profile.user_id);
}

std::optional<strategy::FilterMatch> ProgStrategy::match_http_filter(std::string_view url) const {
  return strategy::match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<strategy::FilterMatch> ProgStrategy::match_ws_filter(std::string_view url) const {
  return strategy::match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

std::vector<std::string_view> ProgStrategy::supported_commands() const { return strategy::game_strategy_commands(); }

// These setters only store the handle. start_bet_handler and publish_strategy_info use whatever is
// stored at the moment they run.
void ProgStrategy::set_ws_instance_manager(strategy::InstanceManagerHandle manager) {
  ws_instance_manager_ = std::move(manager);
}
void ProgStrategy::set_cdp_manager(strategy::CdpSlot slot) { cdp_manager_ = std::move(slot); }
void ProgStrategy::set_user_info(strategy::UserProfileSlot profile) { user_profile_ = std::move(profile); }

// Does the same as the destructor; it never suspends, and co_return only makes it a coroutine.
boost::asio::awaitable<void> ProgStrategy::stop() {
  broadcast_server_->stop();
  bet_handler_stop_.reset();
  co_return;
}

std::vector<std::string> ProgStrategy::active_table_ids() const {
  // Returns a copy made under the shared lock, so callers can iterate without holding the lock.
  std::shared_lock lock(active_table_ids_mutex_);
  return active_table_ids_;
}

strategy::ParseOutcome ProgStrategy::ws_result(std::string_view url, std::uint64_t length,
                                               boost::json::object details) const {
  // Every socket result is tagged with this strategy's kId.
  return strategy::StrategyParseResult::ws(kId, url, length, std::move(details));
}

}  // namespace sorn_lib::prog
