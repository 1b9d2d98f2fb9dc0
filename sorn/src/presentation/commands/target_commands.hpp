#pragma once
// The target commands: get_targets (the browser's whole target list, after a
// diagnostic /json/list GET that is only logged), attach_to_target and
// detach_from_target (the manager's session of one target), and the two
// registry views get_attached_target_ids and get_all_attached_targets, which
// need no connection.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace sorn_lib::presentation::commands {

// Bound of the diagnostic /json/list request; its outcome never reaches the reply.
inline constexpr std::chrono::milliseconds kTargetListTimeout{3000};

boost::asio::awaitable<sorn::shell::Reply> get_targets(std::shared_ptr<app::AppState> state,
                                                       std::chrono::milliseconds list_timeout = kTargetListTimeout);
// The session id as a JSON text; the cached one when the target is attached.
boost::asio::awaitable<sorn::shell::Reply> attach_to_target(std::shared_ptr<app::AppState> state,
                                                            std::string target_id);
// Null; nothing is sent for a target without a session.
boost::asio::awaitable<sorn::shell::Reply> detach_from_target(std::shared_ptr<app::AppState> state,
                                                              std::string target_id);
boost::asio::awaitable<sorn::shell::Reply> get_attached_target_ids(std::shared_ptr<app::AppState> state);
boost::asio::awaitable<sorn::shell::Reply> get_all_attached_targets(std::shared_ptr<app::AppState> state);

void register_target_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state);

}  // namespace sorn_lib::presentation::commands
