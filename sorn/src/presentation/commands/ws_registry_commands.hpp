#pragma once
// The page WebSocket registry commands: get_ws_registry (one target's
// registries, default context first, then its other contexts),
// get_all_ws_registry (every attached page target), send_ws_message (one
// text through a registered socket, in the context the core bound it to)
// and get_ws_connection_count (open sockets the core follows). The first
// three hold the browser slot's read lock across their evaluations.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

namespace sorn_lib::presentation::commands {

boost::asio::awaitable<sorn::shell::Reply> get_ws_registry(std::shared_ptr<app::AppState> state,
                                                           std::string target_id);
boost::asio::awaitable<sorn::shell::Reply> get_all_ws_registry(std::shared_ptr<app::AppState> state);
// {success, error?, pattern?}; a refusal of the page script is a reply, not a failure.
boost::asio::awaitable<sorn::shell::Reply> send_ws_message(std::shared_ptr<app::AppState> state,
                                                           std::string target_id, std::string request_id,
                                                           std::string message);
boost::asio::awaitable<sorn::shell::Reply> get_ws_connection_count(std::shared_ptr<app::AppState> state);

void register_ws_registry_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state);

}  // namespace sorn_lib::presentation::commands
