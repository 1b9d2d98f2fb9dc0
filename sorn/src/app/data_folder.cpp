#include "sorn/src/app/data_folder.hpp"

#include <cstdlib>

namespace sorn_lib::app {

std::filesystem::path resolve_data_folder() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return "data";
  }
  return base / kAppIdentifier / "data";
}

}  // namespace sorn_lib::app
