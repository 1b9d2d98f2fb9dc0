// Received frames: read once, then dispatched by their type text.
#include "sorn/src/evo/evo_strategy.hpp"

#include "sorn/src/analyzer/strategy/payload_json.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <array>
#include <utility>

namespace sorn_lib::evo {
namespace {

using Dispatch = std::pair<std::string_view, EvoStrategy::FrameHandler>;

}  // namespace

// Only the "multitable" filter is handled; any other filter is logged as a warning and yields
// nullopt. The payload is read once and its length is kept for the result. A frame that is not an
// object, or has no string "type", is dropped without a log.
strategy::ParseOutcome EvoStrategy::parse_ws(std::string_view filter, std::string_view url,
                                             const strategy::PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Evo] parse_ws called - filter: {}, url: {}, data_type: {}", filter, sorn::log::redact_session_ids(url),
                 payload.kind_name());
  if (filter != "multitable") {
    SORN_LOG_WARN(kLogTarget, "[Evo] Unknown WS filter: {}", filter);
    return std::nullopt;
  }

  const auto frame = strategy::PayloadJson::read(payload);
  if (!frame) return std::nullopt;
  const auto length = frame->length();

  const auto* object = frame->value().if_object();
  if (!object) return std::nullopt;
  const auto* type = object->if_contains("type");
  if (!type || !type->is_string()) return std::nullopt;
  // A frame without "args" gets this static null value, so every handler receives a reference, and
  // has_args logs false both for missing args and for an explicit null.
  static const boost::json::value kNoArgs;
  const auto* args = object->if_contains("args");
  if (!args) args = &kNoArgs;

  SORN_LOG_INFO(kLogTarget, "[Evo] WS message: type={}, has_args={}", std::string_view(type->get_string()),
                !args->is_null());
  return handle_frame(url, length, type->get_string(), *args);
}

strategy::ParseOutcome EvoStrategy::handle_frame(std::string_view url, std::uint64_t content_length,
                                                 std::string_view type, const boost::json::value& args) const {
  static constexpr std::array<Dispatch, 7> kHandlers{{
      {"balanceUpdated", &EvoStrategy::handle_balance},
      {"baccarat.newGame", &EvoStrategy::handle_new_game},
      {"baccarat.cardDealt", &EvoStrategy::handle_card_dealt},
      {"baccarat.cardBurned", &EvoStrategy::handle_card_burned},
      {"widget.availableTables", &EvoStrategy::handle_available_tables},
      {"baccarat.gameState", &EvoStrategy::handle_game_frame},
      {"baccarat.encodedShoeState", &EvoStrategy::handle_encoded_shoe_state},
  }};
  // A linear search over the seven names: the first exact match calls its member handler on this
  // object, and a type with no entry is logged at info and yields nullopt.
  for (const auto& [name, handler] : kHandlers)
    if (name == type) return (this->*handler)(url, content_length, args);
  SORN_LOG_INFO(kLogTarget, "[Evo] Unhandled command: {}", type);
  return std::nullopt;
}

}  // namespace sorn_lib::evo
