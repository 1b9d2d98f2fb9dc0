/*
 * Registers find_chrome as an inline command that answers with the path chrome::find_chrome
 * returns as a JSON string, or JSON null when it returns nothing.
 */
#include "sorn/src/presentation/commands/browser_commands.hpp"

#include "sorn/src/chrome/chrome_discovery.hpp"

namespace sorn_lib::presentation::commands {

void register_browser_commands(sorn::shell::CommandRouter& router) {
  // The path found, or null; never fails.
  router.add_inline("find_chrome", [](const sorn::shell::Args&) -> sorn::shell::Reply {
    if (auto path = chrome::find_chrome()) return boost::json::value(*path);
    return boost::json::value(nullptr);
  });
}

}  // namespace sorn_lib::presentation::commands
