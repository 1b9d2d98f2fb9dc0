#pragma once
// The commands about the program itself, answered inline by the router:
// `greet`, `get_app_version`, `log_from_frontend`.
#include "common/shell/command_router.hpp"

namespace sorn_lib::presentation::commands {

void register_app_commands(sorn::shell::CommandRouter& router);

}  // namespace sorn_lib::presentation::commands
