#pragma once
// Where the option store lives: "data" inside the application's data folder
// (the shell's, for com.sorn.app); the relative folder "data" when that
// cannot be resolved. Creates nothing.
#include <filesystem>

namespace sorn_lib::app {

inline constexpr const char* kAppIdentifier = "com.sorn.app";

std::filesystem::path resolve_data_folder();

}  // namespace sorn_lib::app
