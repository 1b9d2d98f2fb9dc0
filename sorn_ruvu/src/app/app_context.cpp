/*
 * Builds the board's shell context: it checks that the version text is a semantic version, then
 * fills in the product name, identifier, main window geometry, a 32-pixel star icon and the given
 * asset table.
 */
#include "sorn_ruvu/src/app/app_context.hpp"

#include "common/shell/window_icon.hpp"
#include "sorn_ruvu/src/app/semantic_version.hpp"
#include "sorn_ruvu/src/app/version.hpp"

#include <stdexcept>

namespace sorn_ruvu_lib::app {

sorn::shell::AppContext create_board_context(sorn::shell::AssetTable assets) {
  return build_board_context(kAppVersion, assets);
}

sorn::shell::AppContext build_board_context(std::string_view version, sorn::shell::AssetTable assets) {
  // A bad version stops start-up here rather than reaching the window with a malformed version.
  if (auto parsed = parse_semantic_version(version); !parsed.ok())
    throw std::runtime_error("the version `" + std::string(version) + "` is not a semantic version: " + parsed.error());
  sorn::shell::AppContext context;
  context.product_name = "sorn_ruvu";
  context.version = std::string(version);
  context.identifier = kAppIdentifier;
  context.window = {.label = "main", .title = "sorn_ruvu", .width = 1400, .height = 900, .zoom_keys = true};
  context.icon_size = 32;
  context.icon_rgba = sorn::shell::star_icon(32, {0xff, 0xcc, 0x00});
  context.assets = assets;
  return context;
}

}  // namespace sorn_ruvu_lib::app
