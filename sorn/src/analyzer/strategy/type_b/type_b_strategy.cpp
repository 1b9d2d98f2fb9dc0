#include "sorn/src/analyzer/strategy/type_b/type_b_strategy.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace sorn_lib::analyzer::strategy::type_b {
namespace {

constexpr std::string_view kTag = "[Type-B]";

// A JSON number as an unsigned count: integers keep their low bits, negative
// integers give 0, floating values are truncated and clamped.
template <class Unsigned>
std::optional<Unsigned> count_from_json(const boost::json::value& value) {
  constexpr double kMax = static_cast<double>(std::numeric_limits<Unsigned>::max());
  if (const auto* u = value.if_uint64()) return static_cast<Unsigned>(*u);
  if (const auto* i = value.if_int64()) return *i < 0 ? Unsigned{0} : static_cast<Unsigned>(*i);
  if (const auto* d = value.if_double()) {
    const double number = std::trunc(*d);
    if (std::isnan(number) || number <= 0) return Unsigned{0};
    if (number >= kMax) return std::numeric_limits<Unsigned>::max();
    return static_cast<Unsigned>(number);
  }
  return std::nullopt;
}

}  // namespace

TypeBStrategy::TypeBStrategy() : http_filters_{FilterPattern("all_http", "")}, ws_filters_{FilterPattern("all_ws", "")} {}

StrategyDefinition TypeBStrategy::definition() const {
  StrategyDefinition def(std::string(kId), "Type-B: 상세 분석");
  def.description = "가장 상세한 파싱 전략. 모든 JSON 응답의 nested 구조를 분석하고, 모든 WS 메시지를 분류합니다.";
  def.http_behavior = "모든 JSON 응답 처리, nested key 구조 + 배열 길이 + 데이터 타입 분석";
  def.ws_behavior = "모든 메시지 처리, 메시지 타입 분류 + preview";
  def.options.push_back(OptionDefinition("max_depth", "분석 깊이", OptionType::range(1.0, 10.0, 1.0))
                            .with_default(3)
                            .with_hint("JSON 구조 분석 최대 깊이 (1-10)"));
  def.options.push_back(OptionDefinition("preview_length", "Preview 길이", OptionType::number(10.0, 1000.0))
                            .with_default(100)
                            .with_hint("WS 메시지 preview 최대 길이 (10-1000)"));
  def.options.push_back(OptionDefinition("ws_type_filter", "WS 메시지 타입 필터",
                                         OptionType::select({{"all", "모든 메시지"},
                                                             {"json", "JSON만"},
                                                             {"text", "텍스트만"},
                                                             {"binary", "바이너리만"}}))
                            .with_default("all")
                            .with_hint("분석할 WebSocket 메시지 타입"));
  def.options.push_back(OptionDefinition("include_raw", "원본 데이터 포함", OptionType::boolean())
                            .with_default(false)
                            .with_hint("파싱 결과에 원본 데이터 포함"));
  return def;
}

OptionMap TypeBStrategy::get_options() const {
  OptionMap out;
  out["max_depth"] = max_depth_;
  out["preview_length"] = preview_length_;
  out["ws_type_filter"] = ws_type_filter_;
  out["include_raw"] = include_raw_;
  return out;
}

void TypeBStrategy::set_options(OptionMap options) {
  if (auto it = options.find("max_depth"); it != options.end())
    if (auto depth = count_from_json<std::uint32_t>(it->value())) max_depth_ = *depth;
  if (auto it = options.find("preview_length"); it != options.end())
    if (auto length = count_from_json<std::uint64_t>(it->value())) preview_length_ = *length;
  if (auto it = options.find("ws_type_filter"); it != options.end())
    if (const auto* text = it->value().if_string()) ws_type_filter_ = std::string(*text);
  if (auto it = options.find("include_raw"); it != options.end())
    if (const auto* flag = it->value().if_bool()) include_raw_ = *flag;
}

std::optional<FilterMatch> TypeBStrategy::match_http_filter(std::string_view url) const {
  return match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<FilterMatch> TypeBStrategy::match_ws_filter(std::string_view url) const {
  return match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

ParseOutcome TypeBStrategy::parse_http(std::string_view, std::string_view, const PayloadData&) const {
  return std::nullopt;
}

ParseOutcome TypeBStrategy::parse_ws(std::string_view, std::string_view, const PayloadData&) const {
  return std::nullopt;
}

sorn::Result<boost::json::value> TypeBStrategy::execute_command(std::string_view command,
                                                                const boost::json::value&) const {
  if (command != "get_config") return sorn::fail(fmt::format("Strategy 'type_b' does not support command '{}'", command));
  boost::json::object config;
  config["include_raw"] = include_raw_;
  config["max_depth"] = max_depth_;
  config["preview_length"] = preview_length_;
  config["success"] = true;
  config["ws_type_filter"] = ws_type_filter_;
  return boost::json::value(std::move(config));
}

std::vector<std::string_view> TypeBStrategy::supported_commands() const { return {"get_config"}; }

}  // namespace sorn_lib::analyzer::strategy::type_b
