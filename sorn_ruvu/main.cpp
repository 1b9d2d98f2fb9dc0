// sorn_ruvu: the pattern board. Takes no arguments; opens window "main".
#include "common/shell/gtk/run_window.hpp"
#include "sorn_ruvu/src/app/app_context.hpp"
#include "sorn_ruvu/src/app/application.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"
#include "sorn_ruvu/src/app/embedded_assets.hpp"

int main() {
  // The log sinks come first: everything after them may log.
  sorn_ruvu_lib::app::init_board_logging();
  return sorn::shell::run_window(
      [] { return sorn_ruvu_lib::app::create_board_context(sorn_ruvu_lib::app::embedded_assets()); },
      sorn_ruvu_lib::app::make_application);
}
