#pragma once
// The page commands, each one request on the target's session: navigate
// (Page.navigate, null), evaluate (Runtime.evaluate by value, the reply's
// `result` object unchanged or null) and enable_network (Network.enable,
// null). A protocol error in the reply is not a failure; none logs.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

namespace sorn_lib::presentation::commands {

boost::asio::awaitable<sorn::shell::Reply> navigate(std::shared_ptr<app::AppState> state, std::string target_id,
                                                    std::string url);
boost::asio::awaitable<sorn::shell::Reply> evaluate(std::shared_ptr<app::AppState> state, std::string target_id,
                                                    std::string expression);
boost::asio::awaitable<sorn::shell::Reply> enable_network(std::shared_ptr<app::AppState> state,
                                                          std::string target_id);

void register_page_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state);

}  // namespace sorn_lib::presentation::commands
