/*
 * Sets up the evo strategy: its filters, stores, UDP sender and signal server at construction, and
 * the handles other parts inject. Options are applied through GameOptions with hooks back into
 * this class. Turning broadcasting on starts the signal server, republishes the tables, spawns a
 * bet handler over a CdpBetPage built from the injected CDP slot and instance manager, and
 * publishes the strategy info. stop closes the server and drops the handler's stop sender.
 */
#include "sorn/src/evo/evo_strategy.hpp"

#include "sorn/src/analyzer/strategy/game_commands.hpp"
#include "sorn/src/analyzer/strategy/user_profile.hpp"
#include "sorn/src/analyzer/strategy/bet_handler_loop.hpp"
#include "sorn/src/evo/bet_handler.hpp"
#include "sorn/src/cdp/cdp_slot.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include "common/async/rw_lock.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::evo {

using strategy::FilterKind;
using strategy::FilterPattern;
using strategy::MatchMode;
namespace ws = infrastructure::ws_broadcast;

namespace {
// The tag that prefixes this strategy's log lines; it is also passed to the history, the options
// and the handler loop.
constexpr std::string_view kTag = "[Evo]";
}

// Broadcasting starts off although the definition advertises it on: the
// server starts only when options are applied.
EvoStrategy::EvoStrategy(sorn::async::Executor executor)
    : executor_(executor),
      ws_filters_{FilterPattern("multitable", "(/game/multiwidget/)").with_mode(MatchMode::regex)},
      game_history_(std::make_shared<strategy::GameHistory>(kTag, kLogTarget)),
      shuffle_states_(std::make_shared<ShuffleStates>()),
      shoe_summaries_(std::make_shared<ShoeSummaries>()),
      statistics_(std::make_shared<StatisticsStore>()),
      udp_sender_(std::make_shared<infrastructure::udp::UdpSender>()),
      broadcast_server_(WsBroadcastServer::create(executor)) {}

strategy::StrategyDefinition EvoStrategy::definition() const {
  strategy::StrategyDefinition def(std::string(kId), "Evolution Game 전략");
  def.description = "Evolution 신호 추출/수집.";
  def.http_behavior = "잔고 및 테이블 목록 필터";
  def.ws_behavior = "게임 신호 수신 및 파싱";
  def.options = strategy::GameOptions::definitions();
  return def;
}

strategy::OptionMap EvoStrategy::get_options() const { return options_.to_map(); }

void EvoStrategy::set_options(strategy::OptionMap options) {
  // The hooks route option changes back here: a new enabled flag goes to on_broadcast_enabled and
  // a new port to on_broadcast_port_changed.
  strategy::GameOptions::Hooks hooks{[this](bool enabled) { on_broadcast_enabled(enabled); },
                                     [this](std::uint16_t port) { on_broadcast_port_changed(port); }};
  options_.apply(options, kTag, kLogTarget, hooks);
}

// Runs right after `ws_broadcast_enabled` was stored, before a new port of
// the same map is applied: the server starts on the port held until now.
void EvoStrategy::on_broadcast_enabled(bool enabled) {
  // Disabling only stops a server that is running; disabling again when it is already stopped does
  // nothing.
  if (!enabled) {
    if (broadcast_server_->is_running()) broadcast_server_->stop();
    return;
  }
  // An enable while already running is ignored, so neither the table list nor a second handler is
  // started again.
  if (broadcast_server_->is_running()) return;
  broadcast_server_->start(options_.ws_broadcast_port);
  broadcast_table_list();

  // The handler runs without a handle too: each request is then answered
  // with the missing piece's error instead of vanishing.
  auto receiver = broadcast_server_->take_bet_receiver();
  // With no receiver, no handler is started, but the server keeps running and the strategy info
  // below is still set.
  if (!receiver) {
    SORN_LOG_WARN(kLogTarget, "[Evo] bet_receiver already taken or unavailable");
  } else {
    if (cdp_manager_ == nullptr) SORN_LOG_WARN(kLogTarget, "[Evo] cdp_manager not injected");
    if (ws_instance_manager_ == nullptr) SORN_LOG_WARN(kLogTarget, "[Evo] ws_instance_manager not injected");
    // The watch starts at false; emplace replaces any sender still held, and the receiver goes to
    // the handler loop.
    auto stop = sorn::async::make_watch(executor_, false);
    bet_handler_stop_.emplace(std::move(stop.sender));
    // One BetHandler is shared by the lambda, so every request reaches the same instance.
    auto handler = std::make_shared<BetHandler>(std::make_shared<CdpBetPage>(cdp_manager_, ws_instance_manager_));
    strategy::start_bet_handler(
        executor_, std::move(*receiver), [handler](const boost::json::value& request) { return handler->handle(request); },
        broadcast_server_, std::move(stop.receiver), {kTag, kLogTarget});
    SORN_LOG_INFO(kLogTarget, "[Evo] Bet handler spawned");
  }

  // Set after the handler step, whether or not a handler was spawned.
  auto info = strategy_info_text();
  broadcast_server_->set_strategy_info(std::move(info));
}

void EvoStrategy::on_broadcast_port_changed(std::uint16_t port) {
  // Calls start with the new port whether or not the server is running, then republishes the table
  // list, which sends nothing while broadcasting is off.
  broadcast_server_->start(port);
  broadcast_table_list();
}

// No profile known (or the profile being replaced right now): "" and {}.
std::string EvoStrategy::strategy_info_text() const {
  std::string user_id;
  boost::json::value tags = boost::json::object{};
  if (user_profile_) {
    // Tags are taken only when they are a JSON object; anything else keeps the empty object.
    if (auto guard = user_profile_->try_read(); guard && (*guard)->has_value()) {
      const auto& profile = ***guard;
      user_id = profile.user_id;
      if (profile.tags.is_object()) tags = profile.tags;
    }
  }
  SORN_LOG_INFO(kLogTarget, "[Evo] strategy_info updated: user_id={}", user_id);
  return ws::strategy_info_message(kId, user_id, tags);
}

std::optional<strategy::FilterMatch> EvoStrategy::match_http_filter(std::string_view url) const {
  return strategy::match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<strategy::FilterMatch> EvoStrategy::match_ws_filter(std::string_view url) const {
  return strategy::match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

std::vector<std::string_view> EvoStrategy::supported_commands() const { return strategy::game_strategy_commands(); }

void EvoStrategy::set_ws_result_store(strategy::ResultStoreHandle store) { ws_result_store_ = std::move(store); }
void EvoStrategy::set_app_handle(strategy::AppHandle app) { app_handle_ = std::move(app); }
void EvoStrategy::set_ws_instance_manager(strategy::InstanceManagerHandle manager) {
  ws_instance_manager_ = std::move(manager);
}
void EvoStrategy::set_cdp_manager(strategy::CdpSlot slot) { cdp_manager_ = std::move(slot); }
void EvoStrategy::set_user_info(strategy::UserProfileSlot profile) { user_profile_ = std::move(profile); }

boost::asio::awaitable<void> EvoStrategy::stop() {
  // stop leaves options_ untouched, so ws_broadcast_enabled may still read true after the server
  // is closed.
  broadcast_server_->stop();
  bet_handler_stop_.reset();
  co_return;
}

strategy::ParseOutcome EvoStrategy::result(std::string_view url, std::uint64_t length,
                                           boost::json::object details) const {
  // Every evo result carries kId as its strategy and goes out as a ws result.
  return strategy::StrategyParseResult::ws(kId, url, length, std::move(details));
}

}  // namespace sorn_lib::evo
