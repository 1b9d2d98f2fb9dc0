// Lobby frames: one command per frame, {"word": body}, routed by the word.
#include "sorn/src/analyzer/strategy/frame_args.hpp"
#include "sorn/src/analyzer/strategy/payload_json.hpp"
#include "sorn/src/prog/prog_strategy.hpp"
#include "sorn/src/prog/signal_text.hpp"

#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <array>
#include <utility>

namespace sorn_lib::prog {
namespace {

using Dispatch = std::pair<std::string_view, ProgStrategy::CommandHandler>;

std::string debug_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some(\"{}\")", *text) : std::string("None");
}

}  // namespace

strategy::ParseOutcome ProgStrategy::parse_ws(std::string_view filter, std::string_view url,
                                              const strategy::PayloadData& payload) const {
  SORN_LOG_DEBUG(kLogTarget, "[Prog] parse_ws called - filter: {}, url: {}, data_type: {}", filter,
                 sorn::log::redact_session_ids(url), payload.kind_name());
  if (filter != "multitable") {
    SORN_LOG_WARN(kLogTarget, "[Prog] Unknown WS filter: {}", filter);
    return std::nullopt;
  }
  const auto frame = strategy::PayloadJson::read(payload);
  if (!frame) return std::nullopt;
  const auto* object = frame->value().if_object();
  if (!object || object->empty()) return std::nullopt;

  // The smallest key in byte order is the word; frames carry one key.
  const boost::json::key_value_pair* command = &*object->begin();
  for (const auto& member : *object)
    if (member.key() < command->key()) command = &member;
  const std::string_view word = command->key();

  static constexpr std::array<Dispatch, 14> kHandlers{{
      {"game", &ProgStrategy::handle_game_signal},
      {"card", &ProgStrategy::handle_card_signal},
      {"timer", &ProgStrategy::handle_timer_signal},
      {"betsopen", &ProgStrategy::handle_betsopen_signal},
      {"statistic", &ProgStrategy::handle_statistic_signal},
      {"betsclosed", &ProgStrategy::handle_betsclosed_signal},
      {"gameresult", &ProgStrategy::handle_gameresult_signal},
      {"tableconfig", &ProgStrategy::handle_tableconfig},
      {"tablesorder", &ProgStrategy::handle_tablesorder},
      {"ShoeSummary", &ProgStrategy::handle_shoe_summary},
      {"startDealing", &ProgStrategy::handle_start_dealing},
      {"endshuffling", &ProgStrategy::handle_endshuffling},
      {"startshuffling", &ProgStrategy::handle_startshuffling},
      {"betsclosingsoon", &ProgStrategy::handle_betsclosingsoon_signal},
  }};
  for (const auto& [name, handler] : kHandlers)
    if (name == word) return (this->*handler)(url, frame->length(), command->value());
  SORN_LOG_TRACE(kLogTarget, "[Prog] Unhandled multitable command: {}", word);
  return std::nullopt;
}

std::optional<boost::json::object> record_game_signal(strategy::GameHistory& history, std::string_view word,
                                                      const boost::json::value& body) {
  const auto table = strategy::text_at(body, "table");
  if (!table) return std::nullopt;
  const auto game_id = extract_game_id(word, body);
  if (!game_id) return std::nullopt;
  const auto seq = strategy::unsigned_at(body, "seq");
  auto value = signal_value_text(body);
  SORN_LOG_DEBUG(kLogTarget, "[Prog] Processing {} signal: table={}, game_id={}, seq={}, value={}", word, *table,
                 *game_id, seq, debug_text(value));

  boost::json::object details;
  std::size_t games_count = 0;
  bool complete = false;
  {
    auto writer = history.write();
    auto& game = writer.find_or_create(*table, *game_id).state;
    if (word == "game") {
      if (value) game.set_game_value(*value, seq);
    } else if (word == "timer") {
      if (value) game.set_timer_value(*value, seq);
    } else if (word == "gameresult") {
      if (value) game.set_gameresult_value(*value, seq);
    } else if (word == "betsopen") {
      game.mark_betsopen(seq);
    } else if (word == "betsclosingsoon") {
      game.mark_betsclosingsoon(seq);
    } else if (word == "betsclosed") {
      game.mark_betsclosed(seq);
    } else if (word == "startDealing") {
      game.start_dealing(seq);
    }
    complete = game.is_complete();
    auto games = writer.table_games(*table);
    games_count = games.size();
    details = strategy::game_signal_details(word, *table, *game_id, game, std::move(games));
  }
  SORN_LOG_INFO(kLogTarget, "[Prog] {} signal processed: table={}, game_id={}, complete={}, games_count={}", word,
                *table, *game_id, complete, games_count);
  details.emplace("value", value ? boost::json::value(std::move(*value)) : boost::json::value(nullptr));
  details.emplace("seq", seq);
  return details;
}

}  // namespace sorn_lib::prog
