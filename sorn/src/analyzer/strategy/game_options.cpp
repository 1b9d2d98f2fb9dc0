/*
 * Turns an incoming option map into the shared game options and back. definitions() gives the
 * schema shown to the user, to_map() reports the current values under the same ten keys, and
 * apply() walks those keys in a fixed order. For each key, apply checks the value's JSON type and,
 * for the two select options and the two ports, its allowed set or range before storing it. A key
 * that is missing or fails its check leaves its field as it was, so a partial map changes only
 * what it names. The strategy's hooks fire from inside apply, between the key updates.
 */
#include "sorn/src/analyzer/strategy/game_options.hpp"

#include "common/log/log.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace sorn_lib::analyzer::strategy {
namespace {

// The accepted words for the two select options; apply() stores a value only when it matches one
// of these exactly.
constexpr std::array<std::string_view, 3> kShoeDisplayTypes{"bigRoad", "beadPlate", "shoe"};
// "skip" is accepted although the schema does not offer it.
constexpr std::array<std::string_view, 5> kConcurrencyPolicies{"skip_new", "cancel_prev", "queue", "concurrent", "skip"};

// Whole-text comparison, case included: "BigRoad" does not match "bigRoad".
template <std::size_t N>
bool one_of(std::string_view text, const std::array<std::string_view, N>& words) {
  for (auto word : words)
    if (word == text) return true;
  return false;
}

// nullptr both when the key is absent and when its value is not a JSON string, so callers treat a
// wrong type like a missing key.
const boost::json::string* string_at(const boost::json::object& map, std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->value().if_string();
}

// Same as string_at for booleans; a number such as 0 or 1 is not taken as a boolean.
const bool* bool_at(const boost::json::object& map, std::string_view key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->value().if_bool();
}

// An absent key gives nullopt, and so does a present value that port_from_json refuses.
std::optional<std::uint16_t> port_at(const boost::json::object& map, std::string_view key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return port_from_json(it->value());
}

}  // namespace

std::optional<std::uint16_t> port_from_json(const boost::json::value& value) {
  std::uint64_t candidate = 0;
  // A non-negative integer may be held as uint64 or int64; both branches take it unchanged.
  if (const auto* u = value.if_uint64()) {
    candidate = *u;
  } else if (const auto* i = value.if_int64(); i && *i >= 0) {
    candidate = static_cast<std::uint64_t>(*i);
  } else if (value.is_number()) {
    // Example: 6001.9 truncates to 6001 and is accepted; 1023.9 truncates to 1023 and is refused
    // by the range check.
    const double number = std::trunc(value.to_number<double>());
    if (std::isnan(number) || number <= 0) candidate = 0;
    else if (number >= 18446744073709551615.0) candidate = std::numeric_limits<std::uint64_t>::max();
    else candidate = static_cast<std::uint64_t>(number);
  } else {
    // Strings, booleans, null, arrays and objects are not ports, so the text "6001" is refused.
    return std::nullopt;
  }
  // Both bounds are inclusive: 1024 and 65535 pass, 1023 and 65536 do not. A double at or beyond
  // the u64 maximum was set to that maximum above, which this test refuses.
  if (candidate < 1024 || candidate > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(candidate);
}

// The push order is the display order. The number bounds 1024..65535 are the range port_from_json
// enforces, so a port the form allows is one apply accepts.
std::vector<OptionDefinition> GameOptions::definitions() {
  std::vector<OptionDefinition> out;
  out.push_back(OptionDefinition("shoe_display_type", "슈 표시 타입",
                                 OptionType::select({{"bigRoad", "Big Road"},
                                                     {"beadPlate", "Bead Plate"},
                                                     {"shoe", "Shoe (문자열)"}}))
                    .with_default("bigRoad")
                    .with_hint("테이블 패널에 표시할 슈 데이터 타입을 선택합니다."));
  out.push_back(OptionDefinition("udp_enabled", "UDP 전송 활성화", OptionType::boolean())
                    .with_default(false)
                    .with_hint("슈 정보를 UDP로 원격 전송합니다."));
  out.push_back(OptionDefinition("udp_port", "UDP 포트", OptionType::number(1024.0, 65535.0))
                    .with_default(6001)
                    .with_hint("UDP 전송 대상 포트 (기본값: 6001)"));
  out.push_back(OptionDefinition("udp_target_host", "UDP 호스트", OptionType::text())
                    .with_default("127.0.0.1")
                    .with_hint("UDP 전송 대상 호스트 IP 주소"));
  out.push_back(OptionDefinition("ws_broadcast_enabled", "WebSocket 브로드캐스트", OptionType::boolean())
                    .with_default(true)
                    .with_hint("슈 정보를 WebSocket으로 브로드캐스트합니다. 외부 클라이언트가 연결하여 실시간 수신 가능."));
  out.push_back(OptionDefinition("ws_broadcast_port", "WebSocket 포트", OptionType::number(1024.0, 65535.0))
                    .with_default(9001)
                    .with_hint("WebSocket 브로드캐스트 리슨 포트 (기본값: 9001)"));
  out.push_back(OptionDefinition("automation_enabled", "자동화 실행", OptionType::boolean())
                    .with_default(false)
                    .with_hint("워크플로우 자동화를 활성화합니다."));
  // An empty default; apply stores any string here without checking its cron syntax.
  out.push_back(OptionDefinition("automation_cron", "Cron 표현식", OptionType::text())
                    .with_default("")
                    .with_hint("6필드 cron (초 분 시 일 월 요일). 예: 0 */5 * * * * (5분마다)"));
  // The workflow is likewise stored as a raw string; apply logs only its length.
  out.push_back(OptionDefinition("automation_workflow", "워크플로우 JSON", OptionType::text())
                    .with_default("")
                    .with_hint(R"(실행할 워크플로우 JSON. 예: {"flows": [...]})"));
  out.push_back(OptionDefinition("automation_concurrency", "동시 실행 정책",
                                 OptionType::select({{"skip_new", "이번 스킵"},
                                                     {"cancel_prev", "이전 중단"},
                                                     {"queue", "대기 후 실행"},
                                                     {"concurrent", "동시 실행"}}))
                    .with_default("skip_new")
                    .with_hint("이전 워크플로우가 실행 중일 때 다음 스케줄의 처리 방식"));
  return out;
}

// Uses apply's keys, so feeding this map back into apply reproduces the same values as long as the
// fields hold values apply accepts.
boost::json::object GameOptions::to_map() const {
  boost::json::object out;
  out["shoe_display_type"] = shoe_display_type;
  out["udp_enabled"] = udp_enabled;
  out["udp_port"] = udp_port;
  out["udp_target_host"] = udp_target_host;
  out["ws_broadcast_enabled"] = ws_broadcast_enabled;
  out["ws_broadcast_port"] = ws_broadcast_port;
  out["automation_enabled"] = automation_enabled;
  out["automation_cron"] = automation_cron;
  out["automation_workflow"] = automation_workflow;
  out["automation_concurrency"] = automation_concurrency;
  return out;
}

void GameOptions::apply(const boost::json::object& options, std::string_view tag, std::string_view log_target,
                        const Hooks& hooks) {
  // Early exit for an empty map, so nothing is logged and no hook runs.
  if (options.empty()) return;

  // A display type outside the three accepted words is dropped without a log line.
  if (auto* v = string_at(options, "shoe_display_type"); v && one_of(*v, kShoeDisplayTypes)) {
    shoe_display_type = std::string(*v);
    SORN_LOG_INFO(log_target, "{} Shoe display type updated to: {}", tag, shoe_display_type);
  }
  if (auto* v = bool_at(options, "udp_enabled")) {
    udp_enabled = *v;
    SORN_LOG_INFO(log_target, "{} UDP enabled: {}", tag, udp_enabled);
  }
  if (auto port = port_at(options, "udp_port")) {
    udp_port = *port;
    SORN_LOG_INFO(log_target, "{} UDP port updated to: {}", tag, udp_port);
  }
  // Any string is taken, empty included; the host is not checked here.
  if (auto* v = string_at(options, "udp_target_host")) {
    udp_target_host = std::string(*v);
    SORN_LOG_INFO(log_target, "{} UDP target host updated to: {}", tag, udp_target_host);
  }
  // Not compared with the current value, so the hook runs even when nothing changes, and it runs
  // before the port key below is read.
  if (auto* v = bool_at(options, "ws_broadcast_enabled")) {
    ws_broadcast_enabled = *v;
    SORN_LOG_INFO(log_target, "{} WebSocket broadcast enabled: {}", tag, ws_broadcast_enabled);
    if (hooks.broadcast_enabled) hooks.broadcast_enabled(ws_broadcast_enabled);
  }
  if (auto port = port_at(options, "ws_broadcast_port")) {
    // previous is kept so the hook fires only on a real change. With 9001 stored,
    // {"ws_broadcast_port": 9001} logs but calls nothing, while 9002 calls
    // broadcast_port_changed(9002).
    const auto previous = ws_broadcast_port;
    ws_broadcast_port = *port;
    SORN_LOG_INFO(log_target, "{} WebSocket broadcast port updated to: {}", tag, ws_broadcast_port);
    // Reads ws_broadcast_enabled as already updated by this same call. A map that turns
    // broadcasting off and moves the port therefore triggers only the enabled hook, with false.
    if (ws_broadcast_enabled && ws_broadcast_port != previous && hooks.broadcast_port_changed)
      hooks.broadcast_port_changed(ws_broadcast_port);
  }
  if (auto* v = bool_at(options, "automation_enabled")) {
    automation_enabled = *v;
    SORN_LOG_INFO(log_target, "{} Automation enabled: {}", tag, automation_enabled);
  }
  if (auto* v = string_at(options, "automation_cron")) {
    automation_cron = std::string(*v);
    SORN_LOG_INFO(log_target, "{} Automation cron updated to: {}", tag, automation_cron);
  }
  if (auto* v = string_at(options, "automation_workflow")) {
    automation_workflow = std::string(*v);
    SORN_LOG_INFO(log_target, "{} Automation workflow updated: {} chars", tag, automation_workflow.size());
  }
  if (auto* v = string_at(options, "automation_concurrency"); v && one_of(*v, kConcurrencyPolicies)) {
    automation_concurrency = std::string(*v);
    SORN_LOG_INFO(log_target, "{} Automation concurrency policy: {}", tag, automation_concurrency);
  }
}

}  // namespace sorn_lib::analyzer::strategy
