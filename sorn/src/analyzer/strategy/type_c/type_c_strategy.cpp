#include "sorn/src/analyzer/strategy/type_c/type_c_strategy.hpp"

#include <fmt/format.h>

namespace sorn_lib::analyzer::strategy::type_c {
namespace {

constexpr std::string_view kTag = "[Type-C]";

boost::json::array text_array(const auto& texts) {
  boost::json::array out;
  for (const auto& text : texts) out.emplace_back(text);
  return out;
}

}  // namespace

TypeCStrategy::TypeCStrategy()
    : http_filters_{FilterPattern("custom_http", "")}, ws_filters_{FilterPattern("custom_ws", "")} {}

StrategyDefinition TypeCStrategy::definition() const {
  StrategyDefinition def(std::string(kId), "Type-C: 커스텀 필터");
  def.description =
      "사용자 정의 필터를 적용하는 전략. HTTP에서는 특정 필드만 추출하고, WS에서는 패턴 매칭된 메시지만 처리합니다.";
  def.http_behavior = "설정된 타겟 필드만 추출 (id, type, status, data, result 등)";
  def.ws_behavior = "설정된 패턴과 매칭되는 메시지만 처리";
  def.options.push_back(OptionDefinition("http_target_fields", "HTTP 타겟 필드", OptionType::tag_list())
                            .with_default(boost::json::array{"id", "type", "status", "data", "result"})
                            .with_hint("HTTP 응답에서 추출할 필드 (쉼표로 구분)")
                            .as_required());
  def.options.push_back(OptionDefinition("ws_patterns", "WS 패턴", OptionType::tag_list())
                            .with_default(boost::json::array{"ping", "pong", "update", "message"})
                            .with_hint("WebSocket 메시지에서 감지할 패턴 (쉼표로 구분)")
                            .as_required());
  def.options.push_back(OptionDefinition("case_sensitive", "대소문자 구분", OptionType::boolean())
                            .with_default(false)
                            .with_hint("패턴 매칭 시 대소문자 구분 여부"));
  def.options.push_back(OptionDefinition("match_mode", "매칭 모드",
                                         OptionType::select({{"contains", "포함"},
                                                             {"exact", "정확히 일치"},
                                                             {"regex", "정규식"}}))
                            .with_default("contains")
                            .with_hint("패턴 매칭 방식"));
  return def;
}

boost::json::array TypeCStrategy::target_fields_json() const { return text_array(http_target_fields_); }
boost::json::array TypeCStrategy::patterns_json() const { return text_array(ws_patterns_); }

OptionMap TypeCStrategy::get_options() const {
  OptionMap out;
  out["http_target_fields"] = target_fields_json();
  out["ws_patterns"] = patterns_json();
  out["case_sensitive"] = case_sensitive_;
  out["match_mode"] = match_mode_;
  return out;
}

void TypeCStrategy::set_options(OptionMap options) {
  if (auto it = options.find("http_target_fields"); it != options.end()) {
    if (const auto* list = it->value().if_array()) {
      http_target_fields_.clear();
      for (const auto& item : *list)
        if (const auto* text = item.if_string()) http_target_fields_.emplace(*text);
    }
  }
  if (auto it = options.find("ws_patterns"); it != options.end()) {
    if (const auto* list = it->value().if_array()) {
      ws_patterns_.clear();
      for (const auto& item : *list)
        if (const auto* text = item.if_string()) ws_patterns_.emplace_back(*text);
    }
  }
  if (auto it = options.find("case_sensitive"); it != options.end())
    if (const auto* flag = it->value().if_bool()) case_sensitive_ = *flag;
  if (auto it = options.find("match_mode"); it != options.end())
    if (const auto* text = it->value().if_string()) match_mode_ = std::string(*text);
}

std::optional<FilterMatch> TypeCStrategy::match_http_filter(std::string_view url) const {
  return match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<FilterMatch> TypeCStrategy::match_ws_filter(std::string_view url) const {
  return match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

ParseOutcome TypeCStrategy::parse_http(std::string_view, std::string_view, const PayloadData&) const {
  return std::nullopt;
}

ParseOutcome TypeCStrategy::parse_ws(std::string_view, std::string_view, const PayloadData&) const {
  return std::nullopt;
}

sorn::Result<boost::json::value> TypeCStrategy::execute_command(std::string_view command,
                                                                const boost::json::value&) const {
  if (command != "get_config") return sorn::fail(fmt::format("Strategy 'type_c' does not support command '{}'", command));
  boost::json::object config;
  config["case_sensitive"] = case_sensitive_;
  config["http_target_fields"] = target_fields_json();
  config["match_mode"] = match_mode_;
  config["success"] = true;
  config["ws_patterns"] = patterns_json();
  return boost::json::value(std::move(config));
}

std::vector<std::string_view> TypeCStrategy::supported_commands() const { return {"get_config"}; }

}  // namespace sorn_lib::analyzer::strategy::type_c
