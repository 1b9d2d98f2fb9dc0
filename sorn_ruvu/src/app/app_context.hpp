#pragma once
// The application context of `sorn_ruvu`: identity (version "0.3.0",
// identifier "com.sorn-ruvu.app"), window "main" titled "sorn_ruvu" at
// 1400 x 900 with zoom keys, the yellow star icon and the embedded front end.
#include "common/shell/app_context.hpp"

namespace sorn_ruvu_lib::app {

// Names the application data folder (the web view's data, settings.json).
inline constexpr const char* kAppIdentifier = "com.sorn-ruvu.app";

sorn::shell::AppContext create_board_context(sorn::shell::AssetTable assets);

}  // namespace sorn_ruvu_lib::app
