#pragma once
// Strategy selection commands: choose the active strategy (applying its
// saved options, else its defaults), describe it and run its own commands.
// Each runs as a task; locks are taken one step at a time, never across the
// option store. Replies are written as built: free maps are sorted here.
#include "sorn/src/analyzer/strategy/shared_handles.hpp"
#include "sorn/src/app/app_state.hpp"

#include "common/core/result.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string>

namespace sorn_lib::presentation::commands {

using CommandReply = sorn::Result<boost::json::value>;
using StatePtr = std::shared_ptr<app::AppState>;

// Replies the id of the strategy active at the end ("prog" for unknown ids).
// For exactly "evo" or "prog" the applied options configure the automation
// scheduler, which starts when enabled (never stopped here); its runs emit
// through `app`.
boost::asio::awaitable<CommandReply> set_parse_strategy(StatePtr state, std::string strategy_id,
                                                        analyzer::strategy::AppHandle app = nullptr);
boost::asio::awaitable<CommandReply> get_parse_strategy(StatePtr state);
boost::asio::awaitable<CommandReply> get_current_strategy_definition(StatePtr state);
boost::asio::awaitable<CommandReply> get_strategy_commands(StatePtr state);
// `params` absent or null hands null to the strategy; its error text rejects.
boost::asio::awaitable<CommandReply> execute_strategy_command(StatePtr state, std::string command,
                                                              std::optional<boost::json::value> params);
// Inline: the four definitions, prog, evo, type_b, type_c.
CommandReply get_strategy_definitions();

}  // namespace sorn_lib::presentation::commands
