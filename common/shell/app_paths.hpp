#pragma once
// The application data folder: $XDG_DATA_HOME (default ~/.local/share)
// joined with the application identifier ("com.sorn.app"). A relative
// XDG_DATA_HOME is ignored, as the XDG rules say. nullopt when neither
// variable gives an absolute folder.
#include <optional>
#include <string>
#include <string_view>

namespace sorn::shell {

std::optional<std::string> app_data_dir(std::string_view identifier);
// The same from given values (nullptr = unset).
std::optional<std::string> app_data_dir_from(const char* xdg_data_home, const char* home, std::string_view identifier);

}  // namespace sorn::shell
