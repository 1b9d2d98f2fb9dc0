#include "sorn/src/prog/prog_strategy.hpp"

#include "sorn/src/analyzer/strategy/game_commands.hpp"
#include "sorn/src/analyzer/strategy/user_profile.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include "common/async/rw_lock.hpp"
#include "common/log/log.hpp"

#include <fmt/format.h>

namespace sorn_lib::prog {

using strategy::FilterKind;
using strategy::FilterPattern;
using strategy::MatchMode;
namespace ws = infrastructure::ws_broadcast;

ProgStrategy::ProgStrategy(sorn::async::Executor executor)
    : executor_(executor),
      http_filters_{FilterPattern("balance", "api/wallet/balance"), FilterPattern("table_name", "/table_name.json"),
                    FilterPattern("user_info", "userId=")},
      // Two backslashes: "/game" then an optional backslash, so "/game" alone
      // is enough; the pattern is searched anywhere in the URL.
      ws_filters_{FilterPattern("multitable", "(/game\\\\?|JSESSIONID=|multiTable=true)").with_mode(MatchMode::regex)},
      game_history_(std::make_shared<strategy::GameHistory>(kTag, kLogTarget)),
      broadcast_server_(WsBroadcastServer::create(executor)),
      user_id_(std::make_shared<OnceText>()),
      jsessionid_(std::make_shared<OnceText>()) {
  options_.ws_broadcast_enabled = true;
}

ProgStrategy::~ProgStrategy() { broadcast_server_->stop(); }

strategy::StrategyDefinition ProgStrategy::definition() const {
  strategy::StrategyDefinition def(std::string(kId), "Progmatic Game 전략");
  def.description = "Progmatic 신호 추출/수집.";
  def.http_behavior = "잔고 및 테이블 목록 필터";
  def.ws_behavior = "게임 신호 수신 및 파싱";
  def.options = strategy::GameOptions::definitions();
  return def;
}

strategy::OptionMap ProgStrategy::get_options() const { return options_.to_map(); }

void ProgStrategy::set_options(strategy::OptionMap options) {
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
  if (broadcast_server_->is_running()) return;
  broadcast_server_->start(options_.ws_broadcast_port);
  broadcast_table_list();
  publish_strategy_info();
}

void ProgStrategy::on_broadcast_port_changed(std::uint16_t port) {
  broadcast_server_->start(port);
  broadcast_table_list();
}

// Only a profile that is there and not being replaced right now is
// published; clients then get no strategy information at all.
void ProgStrategy::publish_strategy_info() const {
  if (!user_profile_) return;
  auto guard = user_profile_->try_read();
  if (!guard) return;
  if (!(*guard)->has_value()) {
    SORN_LOG_WARN(kLogTarget, "[Prog] No user profile set, strategy_info not published");
    return;
  }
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

sorn::Result<boost::json::value> ProgStrategy::execute_command(std::string_view command,
                                                               const boost::json::value&) const {
  return sorn::fail(fmt::format("Strategy 'prog' does not support command '{}'", command));
}

std::vector<std::string_view> ProgStrategy::supported_commands() const { return strategy::game_strategy_commands(); }

void ProgStrategy::set_ws_instance_manager(strategy::InstanceManagerHandle manager) {
  ws_instance_manager_ = std::move(manager);
}
void ProgStrategy::set_cdp_manager(strategy::CdpSlot slot) { cdp_manager_ = std::move(slot); }
void ProgStrategy::set_user_info(strategy::UserProfileSlot profile) { user_profile_ = std::move(profile); }

boost::asio::awaitable<void> ProgStrategy::stop() {
  broadcast_server_->stop();
  co_return;
}

std::vector<std::string> ProgStrategy::active_table_ids() const {
  std::shared_lock lock(active_table_ids_mutex_);
  return active_table_ids_;
}

strategy::ParseOutcome ProgStrategy::ws_result(std::string_view url, std::uint64_t length,
                                               boost::json::object details) const {
  return strategy::StrategyParseResult::ws(kId, url, length, std::move(details));
}

}  // namespace sorn_lib::prog
