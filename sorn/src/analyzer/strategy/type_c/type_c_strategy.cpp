/*
 * Implements the "type_c" parse strategy. HTTP bodies are reduced to the entries whose keys are
 * among the configured target fields, and WebSocket frames are kept only when their text matches
 * one of the configured patterns. set_options replaces the settings and always ends in
 * prepare_patterns, which rebuilds the lowered and compiled pattern forms that
 * first_matching_pattern reads, keeping those caches aligned index by index with ws_patterns_.
 * parse_http and parse_ws each accept only their own filter name and return no result when nothing
 * is found. get_options, execute_command and the details of each result report the current
 * settings through the same JSON helpers.
 */
#include "sorn/src/analyzer/strategy/type_c/type_c_strategy.hpp"

#include "sorn/src/analyzer/strategy/analysed_payload.hpp"
#include "sorn/src/analyzer/strategy/type_b/structure_summary.hpp"

#include "common/core/utf8.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>

namespace sorn_lib::analyzer::strategy::type_c {
namespace {

constexpr std::string_view kTag = "[Type-C]";

// Copies each text into a JSON string array in the container's iteration order, so the
// target-field set comes out sorted and the pattern list comes out in its given order.
boost::json::array text_array(const auto& texts) {
  boost::json::array out;
  for (const auto& text : texts) out.emplace_back(text);
  return out;
}

}  // namespace

boost::json::value extract_target_fields(const boost::json::value& value, const TargetFields& fields) {
  if (const auto* object = value.if_object()) {
    // Ascending key order, as objects are written everywhere (a free map is
    // sorted on its way out in any case: the order only decides which of two
    // equal keys wins).
    std::vector<const boost::json::key_value_pair*> entries;
    entries.reserve(object->size());
    for (const auto& entry : *object) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->key() < b->key(); });
    boost::json::object out;
    for (const auto* entry : entries) {
      // A matching key takes its whole value, any nested target keys included, and the walk goes
      // no deeper there; non-matching scalars are dropped.
      if (fields.contains(std::string_view(entry->key()))) {
        out[entry->key()] = entry->value();
      } else if (entry->value().is_object() || entry->value().is_array()) {
        // Example with fields {id}: {"a":{"id":1,"x":2},"b":3} gives {"a":{"id":1}}. A sub-object
        // with no target key returns null and leaves no key behind.
        auto found = extract_target_fields(entry->value(), fields);
        if (!found.is_null()) out[entry->key()] = std::move(found);
      }
    }
    // Returning null rather than an empty object lets each caller drop the branch, and lets
    // parse_http treat a body without any target key as no result.
    if (out.empty()) return nullptr;
    return out;
  }
  if (const auto* array = value.if_array()) {
    boost::json::array out;
    for (const auto& element : *array) {
      // Elements without a target field, scalars included, are dropped, so indexes in the result
      // do not line up with the input array.
      auto found = extract_target_fields(element, fields);
      if (!found.is_null()) out.push_back(std::move(found));
    }
    if (out.empty()) return nullptr;
    return out;
  }
  // Strings, numbers, booleans and null at the top level hold no keys.
  return nullptr;
}

// Each kind has exactly one filter, and the names custom_http and custom_ws are the only ones
// parse_http and parse_ws accept.
TypeCStrategy::TypeCStrategy()
    : http_filters_{FilterPattern("custom_http", "")}, ws_filters_{FilterPattern("custom_ws", "")} {
  // Builds the caches for the default patterns and match mode set by the member initializers.
  prepare_patterns();
}

StrategyDefinition TypeCStrategy::definition() const {
  StrategyDefinition def(std::string(kId), "Type-C: 커스텀 필터");
  def.description =
      "사용자 정의 필터를 적용하는 전략. HTTP에서는 특정 필드만 추출하고, WS에서는 패턴 매칭된 메시지만 처리합니다.";
  def.http_behavior = "설정된 타겟 필드만 추출 (id, type, status, data, result 등)";
  def.ws_behavior = "설정된 패턴과 매칭되는 메시지만 처리";
  // These defaults equal the member initializers in the header, and get_options reports the
  // members. If one is changed without the other, the shown default differs from the value used
  // before set_options.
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
  // A missing option, or one of the wrong JSON type, keeps its current value. A present list
  // replaces the old one entirely, so an empty list clears it, and non-string items are skipped.
  // Duplicate fields collapse in the set, while duplicate patterns stay.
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
  // Runs even when only case_sensitive or match_mode changed, since both decide whether the
  // regexes exist and how they are compiled.
  prepare_patterns();
}

void TypeCStrategy::prepare_patterns() {
  lowered_patterns_.clear();
  // Lowered forms are built in every mode, though only the case-insensitive non-regex path reads
  // them.
  for (const auto& pattern : ws_patterns_) lowered_patterns_.push_back(sorn::lower_case(pattern));
  regexes_.clear();
  // Outside regex mode regexes_ stays empty, so it may be indexed only while match_mode_ is
  // "regex".
  if (match_mode_ != "regex") return;
  re2::RE2::Options options;
  // Case folding for regexes is left to RE2 instead of lowering the text. Bad patterns show up
  // only through ok().
  options.set_log_errors(false);
  options.set_case_sensitive(case_sensitive_);
  for (const auto& pattern : ws_patterns_) {
    auto regex = std::make_shared<const re2::RE2>(pattern, options);
    // A null entry, not a skipped one, keeps regexes_[i] paired with ws_patterns_[i]; a pattern
    // that failed to compile then never matches.
    regexes_.push_back(regex->ok() ? std::move(regex) : nullptr);
  }
}

const std::string* TypeCStrategy::first_matching_pattern(std::string_view text) const {
  if (match_mode_ == "regex") {
    for (std::size_t i = 0; i < ws_patterns_.size(); ++i)
      if (regexes_[i] && re2::RE2::PartialMatch(text, *regexes_[i])) return &ws_patterns_[i];
    return nullptr;
  }
  const bool exact = match_mode_ == "exact";
  // Lowered once per frame, and only when some pattern is tried.
  std::string lowered;
  if (!case_sensitive_ && !ws_patterns_.empty()) lowered = sorn::lower_case(text);
  // Example in case-insensitive contains mode: the text "PONG" is lowered to "pong", misses
  // "ping", is found by "pong", and the original pattern string is returned.
  const std::string_view subject = case_sensitive_ ? text : std::string_view(lowered);
  const auto& patterns = case_sensitive_ ? ws_patterns_ : lowered_patterns_;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    // Exact mode compares the whole frame text, while in contains mode an empty pattern is found
    // in every text. The returned pointer points into ws_patterns_ and stays valid until
    // set_options replaces the list.
    const bool found = exact ? subject == patterns[i] : subject.find(patterns[i]) != std::string_view::npos;
    if (found) return &ws_patterns_[i];
  }
  return nullptr;
}

std::optional<FilterMatch> TypeCStrategy::match_http_filter(std::string_view url) const {
  return match_first_filter(http_filters_, url, FilterKind::http, kLogTarget, kTag);
}

std::optional<FilterMatch> TypeCStrategy::match_ws_filter(std::string_view url) const {
  return match_first_filter(ws_filters_, url, FilterKind::ws, kLogTarget, kTag);
}

ParseOutcome TypeCStrategy::parse_http(std::string_view filter, std::string_view url,
                                       const PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Type-C] parse_http called - filter: {}, url: {}", filter,
                 sorn::log::redact_session_ids(url));
  // Only the filter this strategy declares is parsed; any other name is logged and yields no
  // result.
  if (filter != "custom_http") {
    SORN_LOG_WARN(kLogTarget, "[Type-C] Unknown HTTP filter: {}", filter);
    return std::nullopt;
  }
  const auto document = HttpDocument::read(payload);
  if (!document) return std::nullopt;
  // A body that HttpDocument::read cannot read, or one with no target key anywhere, yields no
  // result.
  auto extracted = extract_target_fields(document->value(), http_target_fields_);
  if (extracted.is_null()) return std::nullopt;

  boost::json::object details;
  details["data_type"] = payload.kind_name();
  details["extracted_fields"] = std::move(extracted);
  details["file_name"] = type_b::url_file_name(url);
  details["filter"] = "custom_http";
  details["filter_applied"] = target_fields_json();
  // filter_applied lists the fields in the set's sorted order, not in the order they were given.
  return StrategyParseResult::http(kId, url, document->content_length(), std::move(details));
}

ParseOutcome TypeCStrategy::parse_ws(std::string_view filter, std::string_view url, const PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Type-C] parse_ws called - filter: {}, url: {}, data_type: {}", filter,
                 sorn::log::redact_session_ids(url), payload.kind_name());
  if (filter != "custom_ws") {
    SORN_LOG_WARN(kLogTarget, "[Type-C] Unknown WS filter: {}", filter);
    return std::nullopt;
  }
  const FrameText frame(payload);
  SORN_LOG_DEBUG(kLogTarget, "[Type-C] parse_ws called - url: {}, data_type: {}, preview: {}",
                 sorn::log::redact_session_ids(url), frame.data_type(), sorn::first_characters(frame.text(), 50));
  // A frame that matches no pattern yields no result, whatever its JSON holds.
  const std::string* matched = first_matching_pattern(frame.text());
  if (!matched) return std::nullopt;

  // Stays null, and is written as null, when the frame is not a JSON object or holds no target
  // field. WS frames reuse the HTTP target fields.
  boost::json::value extracted;
  if (const auto* json = frame.json(); json && json->is_object())
    extracted = extract_target_fields(*json, http_target_fields_);

  boost::json::object details;
  details["data_type"] = frame.data_type();
  details["extracted_fields"] = std::move(extracted);
  details["filter"] = "custom_ws";
  details["matched_pattern"] = *matched;
  details["patterns_applied"] = patterns_json();
  return StrategyParseResult::ws(kId, url, frame.content_length(), std::move(details));
}

sorn::Result<boost::json::value> TypeCStrategy::execute_command(std::string_view command,
                                                                const boost::json::value&) const {
  // params are never read, and get_config is the only command.
  if (command != "get_config") return sorn::fail(fmt::format("Strategy 'type_c' does not support command '{}'", command));
  boost::json::object config;
  config["case_sensitive"] = case_sensitive_;
  config["http_target_fields"] = target_fields_json();
  config["match_mode"] = match_mode_;
  // Reports the same values as get_options, plus success set to true.
  config["success"] = true;
  config["ws_patterns"] = patterns_json();
  return boost::json::value(std::move(config));
}

std::vector<std::string_view> TypeCStrategy::supported_commands() const { return {"get_config"}; }

}  // namespace sorn_lib::analyzer::strategy::type_c
