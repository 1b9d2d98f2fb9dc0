#pragma once
// click_element: a left click at the centre of the content box of the first
// element matching a CSS selector in one target's page. Answers
// {success, error, selector, x, y, nodeId} (all six keys, in that order);
// no match and a box with too few coordinates are answers with success
// false, every other failure a rejection naming its step.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

namespace sorn_lib::presentation::commands {

boost::asio::awaitable<sorn::shell::Reply> click_element(std::shared_ptr<app::AppState> state, std::string target_id,
                                                         std::string selector);

void register_click_element_command(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state);

}  // namespace sorn_lib::presentation::commands
