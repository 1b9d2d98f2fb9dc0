#pragma once
// The front end's published files, generated at build time by embed-assets
// into the program (not into sorn_ruvu_lib, so the tests do not carry them).
#include "common/shell/asset_table.hpp"

namespace sorn_ruvu_lib::app {

sorn::shell::AssetTable embedded_assets();

}  // namespace sorn_ruvu_lib::app
