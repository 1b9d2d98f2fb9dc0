#pragma once
// Strategy option commands: read, apply and store the active strategy's
// options, read back what is stored, and the two list setters of type_c.
#include "sorn/src/presentation/commands/strategy_commands.hpp"

#include <boost/json/object.hpp>

#include <map>
#include <string>
#include <vector>

namespace sorn_lib::presentation::commands {

// The stored texts of a strategy. Errors: "Storage not initialized", or the
// store's own text.
boost::asio::awaitable<sorn::Result<std::map<std::string, std::string>>> load_saved_option_texts(
    StatePtr state, std::string strategy_id);
// The same, typed by the schema-free rules.
boost::asio::awaitable<sorn::Result<boost::json::object>> load_saved_options_typed(StatePtr state,
                                                                                  std::string strategy_id);

boost::asio::awaitable<CommandReply> get_strategy_options(StatePtr state);
// Applies the map, then stores all of it in one transaction (a failure stores
// none and is only logged). Replies null.
// For an active evo or prog, this call's map alone then configures the
// automation scheduler and starts (enabled) or stops it.
boost::asio::awaitable<CommandReply> set_strategy_options(StatePtr state, boost::json::object options,
                                                          analyzer::strategy::AppHandle app = nullptr);
// The empty object when nothing is stored, there is no store, or reading fails.
boost::asio::awaitable<CommandReply> load_saved_options(StatePtr state, std::string strategy_id);
// type_c only, else "Type-C 전략에서만 사용 가능합니다."; nothing is stored.
boost::asio::awaitable<CommandReply> set_http_filter_fields(StatePtr state, std::vector<std::string> fields);
boost::asio::awaitable<CommandReply> set_ws_filter_patterns(StatePtr state, std::vector<std::string> patterns);

}  // namespace sorn_lib::presentation::commands
