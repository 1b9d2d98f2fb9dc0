/*
 * Fills the shell's application context with the program's name, version, identifier, main window,
 * icon and embedded front-end assets. The icon size given here must match the size passed to
 * disc_icon.
 */
#include "sorn/src/app/app_context.hpp"

#include "common/shell/window_icon.hpp"
#include "sorn/src/app/version.hpp"

namespace sorn_lib::app {

sorn::shell::AppContext create_app_context(sorn::shell::AssetTable assets) {
  sorn::shell::AppContext context;
  context.product_name = "sorn";
  context.version = kAppVersion;
  context.identifier = "com.sorn.app";
  context.window = {.label = "main", .title = "Sorn", .width = 1200, .height = 760, .zoom_keys = true};
  context.icon_size = 32;
  // A 32-pixel disc drawn in one RGB colour; this size is the one icon_size states.
  context.icon_rgba = sorn::shell::disc_icon(32, {0x1b, 0x6e, 0xc2});
  context.assets = assets;
  return context;
}

}  // namespace sorn_lib::app
