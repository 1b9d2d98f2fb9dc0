#include "sorn/src/prog/prog_strategy.hpp"

#include "sorn/src/analyzer/strategy/game_commands.hpp"

#include <fmt/format.h>

namespace sorn_lib::prog {

using strategy::FilterKind;
using strategy::FilterPattern;
using strategy::MatchMode;

namespace {
constexpr std::string_view kTag = "[Prog]";
}

ProgStrategy::ProgStrategy()
    : http_filters_{FilterPattern("balance", "api/wallet/balance"), FilterPattern("table_name", "/table_name.json"),
                    FilterPattern("user_info", "userId=")},
      // Two backslashes: "/game" then an optional backslash, so "/game" alone
      // is enough; the pattern is searched anywhere in the URL.
      ws_filters_{FilterPattern("multitable", "(/game\\\\?|JSESSIONID=|multiTable=true)").with_mode(MatchMode::regex)} {
  options_.ws_broadcast_enabled = true;
}

strategy::StrategyDefinition ProgStrategy::definition() const {
  strategy::StrategyDefinition def(std::string(kId), "Progmatic Game 전략");
  def.description = "Progmatic 신호 추출/수집.";
  def.http_behavior = "잔고 및 테이블 목록 필터";
  def.ws_behavior = "게임 신호 수신 및 파싱";
  def.options = strategy::GameOptions::definitions();
  return def;
}

strategy::OptionMap ProgStrategy::get_options() const { return options_.to_map(); }

void ProgStrategy::set_options(strategy::OptionMap options) { options_.apply(options, kTag, kLogTarget); }

std::optional<strategy::FilterMatch> ProgStrategy::match_http_filter(std::string_view url) const {
  return strategy::match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<strategy::FilterMatch> ProgStrategy::match_ws_filter(std::string_view url) const {
  return strategy::match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

strategy::ParseOutcome ProgStrategy::parse_http(std::string_view, std::string_view,
                                                const strategy::PayloadData&) const {
  return std::nullopt;
}

strategy::ParseOutcome ProgStrategy::parse_ws(std::string_view, std::string_view, const strategy::PayloadData&) const {
  return std::nullopt;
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

}  // namespace sorn_lib::prog
