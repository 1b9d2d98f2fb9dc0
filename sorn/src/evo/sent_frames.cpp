// Frames the game page itself sends (its log messages and its table
// subscriptions), and HTTP bodies, of which none reach the strategy.
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/analyzer/strategy/frame_args.hpp"
#include "sorn/src/analyzer/strategy/payload_json.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

namespace sorn_lib::evo {

using strategy::text_or_empty;

namespace ws = infrastructure::ws_broadcast;

// Only "multitable" frames whose payload is a JSON object are examined; anything else yields
// nullopt.
strategy::ParseOutcome EvoStrategy::parse_ws_sent(std::string_view filter, std::string_view url,
                                                  const strategy::PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Evo] parse_ws_sent called - filter: {}, url: {}", filter, sorn::log::redact_session_ids(url));
  if (filter != "multitable") return std::nullopt;
  const auto frame = strategy::PayloadJson::read(payload);
  if (!frame || !frame->value().is_object()) return std::nullopt;
  const auto& object = frame->value().get_object();

  // A "log" object is handled before any "type". Only CLIENT_BET_REJECTED produces a signal and a
  // result; every other log type is dropped.
  if (const auto* log = object.if_contains("log"); log && log->is_object()) {
    const auto type = text_or_empty(*log, "type");
    SORN_LOG_INFO(kLogTarget, "[Evo] WS sent log message: type={}", type);
    if (type != "CLIENT_BET_REJECTED") {
      SORN_LOG_DEBUG(kLogTarget, "[Evo] Unhandled log type: {}", type);
      return std::nullopt;
    }
    // A log without "value" gets this static null, so the gameId and gameTime lookups still have a
    // value to read.
    static const boost::json::value kNull;
    const auto* value = log->get_object().if_contains("value");
    if (!value) value = &kNull;
    const auto game_id = text_or_empty(*value, "gameId");
    const auto game_time = text_or_empty(*value, "gameTime");
    SORN_LOG_INFO(kLogTarget, "[Evo] CLIENT_BET_REJECTED: gameId={}, gameTime={}", game_id, game_time);
    // The signal is sent before the details are built, and both carry the same two texts.
    send_signal([&] { return ws::bet_rejected_message(game_id, game_time); });
    boost::json::object details(3);
    details.emplace("filter", "bet_rejected");
    details.emplace("gameId", game_id);
    details.emplace("gameTime", game_time);
    return result(url, frame->length(), std::move(details));
  }

  // Otherwise the frame needs a string "type". Only the two widget subscription messages are
  // handled, each given its args (or a static null) and the frame length.
  const auto* type = object.if_contains("type");
  if (!type || !type->is_string()) return std::nullopt;
  static const boost::json::value kNoArgs;
  const auto* args = object.if_contains("args");
  if (!args) args = &kNoArgs;
  const std::string_view name = type->get_string();
  SORN_LOG_DEBUG(kLogTarget, "[Evo] WS sent message: type={}", name);
  if (name == "widget.subscribeTable") return handle_subscribe_table(url, frame->length(), *args);
  if (name == "widget.unsubscribeTable") return handle_unsubscribe_table(url, frame->length(), *args);
  // Other sent types are logged at debug and yield nullopt, so the page's own traffic never
  // becomes a result.
  SORN_LOG_DEBUG(kLogTarget, "[Evo] Ignored sent message: {}", name);
  return std::nullopt;
}

// The strategy registers no HTTP filter, so the capture hands it no body:
// every filter name it could be called with is unknown to it.
strategy::ParseOutcome EvoStrategy::parse_http(std::string_view filter, std::string_view url,
                                               const strategy::PayloadData&) const {
  // Every call warns and yields nullopt, whatever the filter.
  SORN_LOG_DEBUG(kLogTarget, "[Evo] parse_http called - filter: {}, url: {}", filter, sorn::log::redact_session_ids(url));
  SORN_LOG_WARN(kLogTarget, "[Evo] Unknown HTTP filter: {}", filter);
  return std::nullopt;
}

}  // namespace sorn_lib::evo
