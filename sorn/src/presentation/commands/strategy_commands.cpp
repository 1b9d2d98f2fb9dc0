#include "sorn/src/presentation/commands/strategy_commands.hpp"

#include "sorn/src/analyzer/strategy/strategy_factory.hpp"
#include "sorn/src/presentation/commands/automation_handoff.hpp"
#include "sorn/src/presentation/commands/option_commands.hpp"
#include "sorn/src/presentation/commands/option_text.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::presentation::commands {
namespace {

constexpr std::string_view kTarget = "sorn_lib::presentation::commands";

// Saved texts are typed by the active strategy's schema, so a text option
// that looks like a number stays text and a stored list comes back a list.
boost::json::object type_by_schema(const std::map<std::string, std::string>& texts,
                                   const analyzer::strategy::StrategyDefinition& schema) {
  boost::json::object typed;
  for (const auto& [key, text] : texts) typed[key] = option_text_to_schema_value(text, schema.find_option(key));
  return typed;
}

}  // namespace

boost::asio::awaitable<CommandReply> set_parse_strategy(StatePtr state, std::string strategy_id,
                                                        analyzer::strategy::AppHandle app) {
  // One write guard from selection through applying: a selection sent right
  // after this one cannot get this one's saved options, nor the reverse.
  auto manager = co_await state->strategy_manager->write();
  co_await manager->set_strategy(strategy_id);

  // A missing or failing store counts as nothing saved.
  auto saved = co_await load_saved_option_texts(state, strategy_id);
  boost::json::object applied;
  std::string_view source;
  if (saved.ok() && !saved->empty()) {
    applied = type_by_schema(*saved, manager->strategy().definition());
    source = "saved";
  } else {
    applied = manager->strategy().get_options();
    source = "defaults";
  }
  manager->strategy().set_options(applied);
  SORN_LOG_INFO(kTarget, "[Command] Strategy '{}' initialized with {} options (from {})", strategy_id, applied.size(),
                source);

  // The automation lock never waits on the strategy lock, so the guard may stay held.
  if (strategy_id == "evo" || strategy_id == "prog") {
    const bool enabled = co_await update_automation_from_options(state, applied);
    if (enabled) co_await start_automation(state, app);
  }
  co_return boost::json::value(std::string(manager->strategy().id()));
}

boost::asio::awaitable<CommandReply> get_parse_strategy(StatePtr state) {
  auto manager = co_await state->strategy_manager->read();
  co_return boost::json::value(std::string(manager->strategy().id()));
}

boost::asio::awaitable<CommandReply> get_current_strategy_definition(StatePtr state) {
  auto manager = co_await state->strategy_manager->read();
  co_return boost::json::value(manager->strategy().definition().to_json());
}

boost::asio::awaitable<CommandReply> get_strategy_commands(StatePtr state) {
  auto manager = co_await state->strategy_manager->read();
  boost::json::array names;
  for (auto name : manager->strategy().supported_commands()) names.emplace_back(name);
  co_return boost::json::value(std::move(names));
}

boost::asio::awaitable<CommandReply> execute_strategy_command(StatePtr state, std::string command,
                                                              std::optional<boost::json::value> params) {
  const boost::json::value arguments = params ? std::move(*params) : boost::json::value(nullptr);
  auto manager = co_await state->strategy_manager->read();
  SORN_LOG_INFO(kTarget, "[Command] execute_strategy_command: strategy='{}', command='{}', params={}",
                manager->strategy().id(), command, sorn::json::to_text(arguments));
  auto reply = manager->strategy().execute_command(command, arguments);
  if (reply.ok()) {
    SORN_LOG_INFO(kTarget, "[Command] Command '{}' executed successfully", command);
    // Strategies build their records in declared order; a reply is written
    // with keys ascending at every depth.
    sorn::json::sort_keys(*reply);
  }
  co_return reply;
}

CommandReply get_strategy_definitions() {
  boost::json::array list;
  for (const auto& definition : analyzer::strategy::list_strategy_definitions()) list.push_back(definition.to_json());
  return boost::json::value(std::move(list));
}

}  // namespace sorn_lib::presentation::commands
