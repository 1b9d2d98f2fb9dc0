#include "sorn/src/evo/evo_strategy.hpp"

#include "sorn/src/analyzer/strategy/game_commands.hpp"

#include <fmt/format.h>

namespace sorn_lib::evo {

using strategy::FilterKind;
using strategy::FilterPattern;
using strategy::MatchMode;

namespace {
constexpr std::string_view kTag = "[Evo]";
}

// Broadcasting starts off although the definition advertises it on: the
// server starts only when options are applied.
EvoStrategy::EvoStrategy()
    : ws_filters_{FilterPattern("multitable", "(/game/multiwidget/)").with_mode(MatchMode::regex)} {}

strategy::StrategyDefinition EvoStrategy::definition() const {
  strategy::StrategyDefinition def(std::string(kId), "Evolution Game 전략");
  def.description = "Evolution 신호 추출/수집.";
  def.http_behavior = "잔고 및 테이블 목록 필터";
  def.ws_behavior = "게임 신호 수신 및 파싱";
  def.options = strategy::GameOptions::definitions();
  return def;
}

strategy::OptionMap EvoStrategy::get_options() const { return options_.to_map(); }

void EvoStrategy::set_options(strategy::OptionMap options) { options_.apply(options, kTag, kLogTarget); }

std::optional<strategy::FilterMatch> EvoStrategy::match_http_filter(std::string_view url) const {
  return strategy::match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<strategy::FilterMatch> EvoStrategy::match_ws_filter(std::string_view url) const {
  return strategy::match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

strategy::ParseOutcome EvoStrategy::parse_http(std::string_view, std::string_view,
                                               const strategy::PayloadData&) const {
  return std::nullopt;
}

strategy::ParseOutcome EvoStrategy::parse_ws(std::string_view, std::string_view, const strategy::PayloadData&) const {
  return std::nullopt;
}

sorn::Result<boost::json::value> EvoStrategy::execute_command(std::string_view command,
                                                              const boost::json::value&) const {
  return sorn::fail(fmt::format("Strategy 'evo' does not support command '{}'", command));
}

std::vector<std::string_view> EvoStrategy::supported_commands() const { return strategy::game_strategy_commands(); }

void EvoStrategy::set_ws_result_store(strategy::ResultStoreHandle store) { ws_result_store_ = std::move(store); }
void EvoStrategy::set_app_handle(strategy::AppHandle app) { app_handle_ = std::move(app); }
void EvoStrategy::set_ws_instance_manager(strategy::InstanceManagerHandle manager) {
  ws_instance_manager_ = std::move(manager);
}
void EvoStrategy::set_cdp_manager(strategy::CdpSlot slot) { cdp_manager_ = std::move(slot); }
void EvoStrategy::set_user_info(strategy::UserProfileSlot profile) { user_profile_ = std::move(profile); }

}  // namespace sorn_lib::evo
