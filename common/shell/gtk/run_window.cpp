/*
 * Starts the windowed program in a fixed order: it checks for a display, builds the application
 * context on a large stack, picks a data folder, initialises GTK, and then wires the runtime,
 * command router, window and application together before entering the GTK main loop. The
 * application registers its commands on the router and runs its setup before the window is shown.
 * Its exit sequence runs from the window's close handler. After gtk_main returns, the async
 * runtime is stopped and 0 is returned.
 */
#include "common/shell/gtk/run_window.hpp"

#include "common/async/runtime.hpp"
#include "common/log/log.hpp"
#include "common/shell/app_paths.hpp"
#include "common/shell/context_thread.hpp"
#include "common/shell/gtk/window.hpp"

#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sorn::shell {

namespace {

constexpr const char* kTarget = "sorn::shell::window";

// True when DISPLAY or WAYLAND_DISPLAY holds a non-empty value; a variable set to the empty string
// counts as unset.
bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int run_window(const std::function<AppContext()>& create_context, const ApplicationFactory& make_application) {
  const char* program = program_invocation_short_name;
  if (!has_display()) {
    std::fprintf(stderr,
                 "%s: no display (DISPLAY is not set). Run it on a desktop session, or under a virtual X "
                 "server: xvfb-run -a %s\n",
                 program, program);
    return 1;
  }

  auto context = build_context_on_large_stack(create_context);
  if (!context) {
    std::fprintf(stderr, "%s: the generated application context failed during its creation: %s\n", program,
                 context.error().c_str());
    return 101;
  }
  // From here on, messages name the product rather than the executable; the pointer stays valid
  // because context lives until the function returns.
  program = context->product_name.c_str();
  // Without XDG_DATA_HOME or HOME the working directory stands in for the
  // application data folder, as the program's relative "data" folder does;
  // a program that cannot work so says it in its own setup.
  auto data_dir = app_data_dir(context->identifier);
  if (!data_dir) {
    std::error_code error;
    auto cwd = std::filesystem::current_path(error);
    // If the working directory cannot be read either, the relative "." is used.
    data_dir = error ? std::string(".") : cwd.string();
  }
  g_set_prgname(program);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: cannot open the display %s\n", program, std::getenv("DISPLAY"));
    return 1;
  }
  SORN_LOG_DEBUG(kTarget, "[Window] {} {}: window {} with data in {}", context->product_name, context->version,
                 context->window.label, *data_dir);

  sorn::async::Runtime runtime;
  CommandRouter router(runtime.executor());
  Window window(*context, *data_dir, router);
  std::unique_ptr<Application> application = make_application(runtime, window.events());
  application->register_commands(router);
  application->setup();
  // The handler captures application by reference; it can only run during gtk_main, while
  // application is still alive in this frame.
  window.set_close_handler([&application] { application->exit_sequence(); });
  window.show();
  window.load_start_page();
  gtk_main();

  // The runtime is stopped before the locals unwind; application, window and router are then
  // destroyed in reverse order of construction.
  runtime.stop();
  return 0;
}

}  // namespace sorn::shell
