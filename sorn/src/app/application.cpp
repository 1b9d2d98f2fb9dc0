/*
 * Ties the shell's life cycle to sorn. The constructor builds the shared state from the runtime's
 * executor. register_commands installs each command group, and the groups that emit events to the
 * window also get the event sink. setup() and exit_sequence() each block the calling thread on the
 * runtime until the setup task or the exit task has finished.
 */
#include "sorn/src/app/application.hpp"

#include "sorn/src/app/exit_sequence.hpp"
#include "sorn/src/app/setup_sequence.hpp"
#include "sorn/src/presentation/commands/app_commands.hpp"
#include "sorn/src/presentation/commands/browser_commands.hpp"
#include "sorn/src/presentation/commands/click_element_command.hpp"
#include "sorn/src/presentation/commands/connection_commands.hpp"
#include "sorn/src/presentation/commands/page_commands.hpp"
#include "sorn/src/presentation/commands/strategy_command_table.hpp"
#include "sorn/src/presentation/commands/target_commands.hpp"
#include "sorn/src/presentation/commands/workflow_commands.hpp"
#include "sorn/src/presentation/commands/ws_registry_commands.hpp"

#include "common/async/runtime.hpp"

namespace sorn_lib::app {

Application::Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events)
    : runtime_(runtime), events_(std::move(events)), state_(app_state_new(runtime.executor())) {}

void Application::register_commands(sorn::shell::CommandRouter& router) {
  presentation::commands::register_app_commands(router);
  presentation::commands::register_browser_commands(router);
  // The strategy, workflow and connection commands get the event sink as well as the state, so
  // they can emit to the window.
  presentation::commands::register_strategy_commands(router, state_, events_);
  presentation::commands::register_workflow_commands(router, state_, events_);
  presentation::commands::register_connection_commands(router, state_, events_);
  presentation::commands::register_target_commands(router, state_);
  presentation::commands::register_page_commands(router, state_);
  presentation::commands::register_click_element_command(router, state_);
  presentation::commands::register_ws_registry_commands(router, state_);
}

// The window's event sink is the application handle the strategies emit through.
void Application::setup() { setup_app(runtime_, state_, events_); }

// Blocks until Browser.close has been queued, the manager has been disconnected and Chrome has
// been ended.
void Application::exit_sequence() { on_close_requested(runtime_, state_); }

std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events) {
  // The returned object keeps a reference to the runtime, so the runtime must outlive it.
  return std::make_unique<Application>(runtime, std::move(events));
}

}  // namespace sorn_lib::app
