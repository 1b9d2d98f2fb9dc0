#include "sorn_ruvu/src/app/app_context.hpp"

#include "common/shell/window_icon.hpp"
#include "sorn_ruvu/src/app/version.hpp"

namespace sorn_ruvu_lib::app {

sorn::shell::AppContext create_board_context(sorn::shell::AssetTable assets) {
  sorn::shell::AppContext context;
  context.product_name = "sorn_ruvu";
  context.version = kAppVersion;
  context.identifier = kAppIdentifier;
  context.window = {.label = "main", .title = "sorn_ruvu", .width = 1400, .height = 900, .zoom_keys = true};
  context.icon_size = 32;
  context.icon_rgba = sorn::shell::star_icon(32, {0xff, 0xcc, 0x00});
  context.assets = assets;
  return context;
}

}  // namespace sorn_ruvu_lib::app
