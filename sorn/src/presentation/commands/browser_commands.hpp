#pragma once
// The commands about the browser side: `find_chrome`, answered inline.
#include "common/shell/command_router.hpp"

namespace sorn_lib::presentation::commands {

void register_browser_commands(sorn::shell::CommandRouter& router);

}  // namespace sorn_lib::presentation::commands
