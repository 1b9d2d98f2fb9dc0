#pragma once
// The application context of `sorn_ruvu`: identity (version "0.3.0",
// identifier "com.sorn-ruvu.app"), window "main" titled "sorn_ruvu" at
// 1400 x 900 with zoom keys, the yellow star icon and the embedded front end.
#include "common/shell/app_context.hpp"

#include <string_view>

namespace sorn_ruvu_lib::app {

// Names the application data folder (the web view's data, settings.json).
inline constexpr const char* kAppIdentifier = "com.sorn-ruvu.app";

sorn::shell::AppContext create_board_context(sorn::shell::AssetTable assets);

// The builder behind it, with the version text as a parameter so a faulty
// one can be tried. Throws std::runtime_error when the version is not a
// semantic version: the context thread turns that into exit code 101.
sorn::shell::AppContext build_board_context(std::string_view version, sorn::shell::AssetTable assets);

}  // namespace sorn_ruvu_lib::app
