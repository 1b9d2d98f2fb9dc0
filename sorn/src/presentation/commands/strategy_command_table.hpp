#pragma once
// Registers the strategy selection and option commands with the router:
// `get_strategy_definitions` inline, the others as tasks on the runtime.
#include "sorn/src/app/app_state.hpp"

#include "common/shell/command_router.hpp"
#include "common/shell/event_sink.hpp"

#include <memory>

namespace sorn_lib::presentation::commands {

// `events` is the application handle scheduled workflow runs emit through.
void register_strategy_commands(sorn::shell::CommandRouter& router, std::shared_ptr<app::AppState> state,
                                std::shared_ptr<sorn::shell::EventSink> events = nullptr);

}  // namespace sorn_lib::presentation::commands
