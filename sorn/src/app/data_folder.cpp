/*
 * Places the option store under the shell's data folder for the program's identifier, and falls
 * back to a relative "data" path.
 */
#include "sorn/src/app/data_folder.hpp"

#include "common/shell/app_paths.hpp"

namespace sorn_lib::app {

std::filesystem::path resolve_data_folder() {
  if (auto base = sorn::shell::app_data_dir(kAppIdentifier)) return std::filesystem::path(*base) / "data";
  return "data";
}

}  // namespace sorn_lib::app
