#pragma once
// The board's command dispatcher: the socket, URL, settings, sample-mode and
// pattern-engine commands (inline, on the dispatching thread) and the HTTP
// commands (tasks on the runtime, their transfers on threads of their own). Replies are JSON string values holding the texts the front
// end parses; failures reject the call with their text.
#include "common/shell/command_router.hpp"
#include "sorn_ruvu/src/app/board_state.hpp"

#include <memory>

namespace sorn_ruvu_lib::app {

void register_board_commands(sorn::shell::CommandRouter& router, std::shared_ptr<BoardState> state);

// http_get, http_post: they touch no board state but its transfer threads.
void register_http_commands(sorn::shell::CommandRouter& router, const std::shared_ptr<BoardState>& state);

// get_pattern_service, save_pattern_service, fetch_patterns.
void register_pattern_service_commands(sorn::shell::CommandRouter& router, std::shared_ptr<BoardState> state);

}  // namespace sorn_ruvu_lib::app
