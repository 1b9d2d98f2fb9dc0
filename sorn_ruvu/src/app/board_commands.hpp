#pragma once
// The board's command dispatcher: its commands, registered with the router.
#include "common/shell/command_router.hpp"

namespace sorn_ruvu_lib::app {

// `sample_mode`: the start-up's reading of SAMPLE, fixed for the process.
void register_board_commands(sorn::shell::CommandRouter& router, bool sample_mode);

}  // namespace sorn_ruvu_lib::app
