#pragma once
// The windowed program: builds the application context on the context
// thread, opens window "main", runs the application's setup and then the
// GTK main loop on the main thread. A close request runs the exit sequence,
// and the function returns 0 once the window is gone.
//
// Exit codes: 0 after the window closed; 101 when the context cannot be
// built (one line on standard error, no window); 1 without a display (with
// a hint about Xvfb) or when GTK cannot start. Without an application data
// folder (no absolute XDG_DATA_HOME or HOME) the working directory is used.
//
// SORN_PAGE_CONSOLE=1 copies the page's console lines to standard error.
#include "common/shell/app_context.hpp"
#include "common/shell/application.hpp"

#include <functional>

namespace sorn::shell {

int run_window(const std::function<AppContext()>& create_context, const ApplicationFactory& make_application);

}  // namespace sorn::shell
