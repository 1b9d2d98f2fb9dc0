#pragma once
// Where the option store lives: "data" inside the application's data folder
// ($XDG_DATA_HOME, else ~/.local/share, joined with com.sorn.app); the
// relative folder "data" when neither can be resolved. Creates nothing.
#include <filesystem>

namespace sorn_lib::app {

inline constexpr const char* kAppIdentifier = "com.sorn.app";

std::filesystem::path resolve_data_folder();

}  // namespace sorn_lib::app
