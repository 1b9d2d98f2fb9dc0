// sorn: the game bridge. Takes no arguments; opens window "main".
#include "common/log/log.hpp"
#include "common/shell/gtk/run_window.hpp"
#include "sorn/src/app/app_context.hpp"
#include "sorn/src/app/application.hpp"
#include "sorn/src/app/embedded_assets.hpp"

int main() {
  sorn::log::init_from_env();
  return sorn::shell::run_window([] { return sorn_lib::app::create_app_context(sorn_lib::app::embedded_assets()); },
                                 sorn_lib::app::make_application);
}
