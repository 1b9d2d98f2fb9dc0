/*
 * Builds the data folder path from an absolute XDG_DATA_HOME, or else an absolute HOME plus
 * "/.local/share", and appends the identifier. app_data_dir reads the environment and hands the
 * values to app_data_dir_from.
 */
#include "common/shell/app_paths.hpp"

#include <cstdlib>

namespace sorn::shell {

std::optional<std::string> app_data_dir_from(const char* xdg_data_home, const char* home,
                                             std::string_view identifier) {
  std::string base;
  // An empty or relative XDG_DATA_HOME falls through to HOME.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return std::nullopt;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes are trimmed first, so a base of "/data//" gives "/data/" followed by the
  // identifier.
  return base + "/" + std::string(identifier);
}

std::optional<std::string> app_data_dir(std::string_view identifier) {
  return app_data_dir_from(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), identifier);
}

}  // namespace sorn::shell
