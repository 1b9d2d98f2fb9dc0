/*
 * Implements the type_b strategy. It takes every HTTP response and WebSocket frame through one
 * catch-all filter per channel, and reports each payload's structure instead of extracting game
 * data. HTTP bodies that read as a document get a shape summary, a top-level count and a file
 * name. Frames are filtered by kind, classified and previewed. Options stored by set_options steer
 * both parse paths and are echoed by get_options and the get_config command.
 */
#include "sorn/src/analyzer/strategy/type_b/type_b_strategy.hpp"

#include "sorn/src/analyzer/strategy/analysed_payload.hpp"
#include "sorn/src/analyzer/strategy/type_b/structure_summary.hpp"

#include "common/core/utf8.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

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
  // The limit as a double. For 64 bits it rounds up to 2^64, so the >= test below clamps values
  // the cast could not hold.
  constexpr double kMax = static_cast<double>(std::numeric_limits<Unsigned>::max());
  // Unsigned sources are cast directly, so a uint64 above a 32-bit target's range keeps only its
  // low bits: 4294967299 becomes 3.
  if (const auto* u = value.if_uint64()) return static_cast<Unsigned>(*u);
  if (const auto* i = value.if_int64()) return *i < 0 ? Unsigned{0} : static_cast<Unsigned>(*i);
  if (const auto* d = value.if_double()) {
    // Example: 2.9 truncates to 2; -0.5 truncates to -0 and gives 0; NaN gives 0; infinity clamps
    // to the maximum.
    const double number = std::trunc(*d);
    if (std::isnan(number) || number <= 0) return Unsigned{0};
    if (number >= kMax) return std::numeric_limits<Unsigned>::max();
    return static_cast<Unsigned>(number);
  }
  // Strings, booleans, null, arrays and objects give nullopt, so set_options keeps the current
  // value.
  return std::nullopt;
}

// The frames `ws_type_filter` lets through: "json" those whose text is JSON,
// "text" those of data type "text", "binary" both binary kinds; any other
// value keeps every frame.
bool kept_by_type_filter(std::string_view filter, const FrameText& frame, bool is_json) {
  if (filter == "json") return is_json;
  if (filter == "text") return frame.data_type() == "text";
  if (filter == "binary") return frame.data_type() == "binary" || frame.data_type() == "binary_text";
  return true;
}

// The text itself, or its first `limit` bytes (never half a character) and "...".
std::string preview_of(std::string_view text, std::uint64_t limit) {
  if (text.size() <= limit) return std::string(text);
  return fmt::format("{}...", sorn::prefix_within_bytes(text, limit));
}

// Null when the frame did not parse. Otherwise it records whether the top-level object has `data`
// and `type`; both are false for a value that is not an object.
boost::json::value json_info_of(const boost::json::value* json) {
  if (!json) return nullptr;
  const auto* object = json->if_object();
  boost::json::object info;
  info["has_data_field"] = object && object->contains("data");
  info["has_type_field"] = object && object->contains("type");
  info["is_json"] = true;
  return info;
}

}  // namespace

// Each channel has one filter, and its name is the only one parse_http and parse_ws accept.
TypeBStrategy::TypeBStrategy() : http_filters_{FilterPattern("all_http", "")}, ws_filters_{FilterPattern("all_ws", "")} {}

StrategyDefinition TypeBStrategy::definition() const {
  StrategyDefinition def(std::string(kId), "Type-B: 상세 분석");
  def.description = "가장 상세한 파싱 전략. 모든 JSON 응답의 nested 구조를 분석하고, 모든 WS 메시지를 분류합니다.";
  def.http_behavior = "모든 JSON 응답 처리, nested key 구조 + 배열 길이 + 데이터 타입 분석";
  def.ws_behavior = "모든 메시지 처리, 메시지 타입 분류 + preview";
  // These defaults match the member initializers, so a fresh strategy's get_options equals its
  // definition's defaults.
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
  // Each option is applied only when present and of a usable kind; anything else is ignored
  // without error. Numbers are not checked against the definition's ranges, so a max_depth of 0 or
  // 50 is stored as given.
  if (auto it = options.find("max_depth"); it != options.end())
    if (auto depth = count_from_json<std::uint32_t>(it->value())) max_depth_ = *depth;
  if (auto it = options.find("preview_length"); it != options.end())
    if (auto length = count_from_json<std::uint64_t>(it->value())) preview_length_ = *length;
  // The filter text is not checked against the listed choices; an unknown text keeps every frame.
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

ParseOutcome TypeBStrategy::parse_http(std::string_view filter, std::string_view url,
                                       const PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Type-B] parse_http called - filter: {}, url: {}", filter,
                 sorn::log::redact_session_ids(url));
  // Only the filter name returned by match_http_filter is handled; any other name is logged and
  // yields no result.
  if (filter != "all_http") {
    SORN_LOG_WARN(kLogTarget, "[Type-B] Unknown HTTP filter: {}", filter);
    return std::nullopt;
  }
  // A body that does not read as a document yields no result.
  const auto document = HttpDocument::read(payload);
  if (!document) return std::nullopt;
  const auto& value = document->value();

  boost::json::object details;
  details["data_type"] = payload.kind_name();
  details["file_name"] = url_file_name(url);
  details["filter"] = "all_http";
  details["is_array"] = value.is_array();
  details["is_object"] = value.is_object();
  details["structure"] = json_type_summary(value, 0, max_depth_);
  // A scalar counts as one top-level item; an object counts its keys and an array its elements.
  std::size_t top_level_count = 1;
  if (const auto* object = value.if_object()) top_level_count = object->size();
  if (const auto* array = value.if_array()) top_level_count = array->size();
  details["top_level_count"] = top_level_count;
  // raw is the parsed value written back as JSON text, not the received bytes.
  if (include_raw_) details["raw"] = sorn::json::to_text(value);
  return StrategyParseResult::http(kId, url, document->content_length(), std::move(details));
}

ParseOutcome TypeBStrategy::parse_ws(std::string_view filter, std::string_view url, const PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Type-B] parse_ws called - filter: {}, url: {}, data_type: {}", filter,
                 sorn::log::redact_session_ids(url), payload.kind_name());
  if (filter != "all_ws") {
    SORN_LOG_WARN(kLogTarget, "[Type-B] Unknown WS filter: {}", filter);
    return std::nullopt;
  }
  const FrameText frame(payload);
  boost::json::object details;
  details["data_type"] = frame.data_type();
  details["filter"] = "all_ws";
  // raw is the frame's text form, which for a hex frame is the hex text.
  if (include_raw_) details["raw"] = frame.text();

  // For hex frames is_json is passed as false, so a "json" filter drops them, and "binary" keeps
  // them only when data_type is a binary kind.
  if (frame.is_hex()) {
    // Binary that is not UTF-8: shown as hex, never classified further.
    if (!kept_by_type_filter(ws_type_filter_, frame, false)) return std::nullopt;
    // The limit is rounded down to an even count so only whole bytes are shown. preview_length 101
    // takes 100 hex characters (50 bytes), and 1 takes none.
    const std::string_view hex = frame.text().substr(0, preview_length_ / 2 * 2);
    details["json_info"] = nullptr;
    details["message_type"] = "binary";
    details["preview"] = fmt::format("[binary: {}]", hex);
    return StrategyParseResult::ws(kId, url, frame.content_length(), std::move(details));
  }

  SORN_LOG_DEBUG(kLogTarget, "[Type-B] parse_ws called - url: {}, data_type: {}, preview: {}",
                 sorn::log::redact_session_ids(url), frame.data_type(), sorn::first_characters(frame.text(), 50));
  const boost::json::value* json = frame.json();
  // The filter is checked after parsing so that "json" can test whether the text parsed.
  if (!kept_by_type_filter(ws_type_filter_, frame, json != nullptr)) return std::nullopt;
  details["json_info"] = json_info_of(json);
  if (json) {
    details["message_type"] = json_message_type(*json);
  } else {
    details["message_type"] = text_message_type(frame.text());
  }
  // Example: a 150-byte text with preview_length 100 gives at most its first 100 bytes followed by
  // "...".
  details["preview"] = preview_of(frame.text(), preview_length_);
  return StrategyParseResult::ws(kId, url, frame.content_length(), std::move(details));
}

sorn::Result<boost::json::value> TypeBStrategy::execute_command(std::string_view command,
                                                                const boost::json::value&) const {
  // get_config is the only command, and params are ignored.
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
