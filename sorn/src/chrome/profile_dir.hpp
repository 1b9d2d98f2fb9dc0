#pragma once
// Chrome's profile folder. The default is "sorn-profile-{port}" under a
// private per-user base, reused between starts: the application data folder,
// or "sorn-{uid}" in the temporary folder when there is none. A folder is
// created 0700; an existing path is reused only when it is a real folder
// owned by the user (no symbolic link), so another local user cannot plant
// or read the profile. Errors read "Failed to create profile dir: {}".
#include "common/core/result.hpp"

#include <cstdint>
#include <filesystem>

namespace sorn_lib::chrome {

// The base folder, created when missing; the temporary-folder fallback is
// checked like a profile folder.
sorn::Result<std::filesystem::path> profile_base_dir();

sorn::Result<std::filesystem::path> default_profile_dir(std::uint16_t port);

// Reuses `path` when it passes the checks; otherwise creates it (missing
// parents with default permissions, the folder itself 0700).
sorn::Result<void> prepare_profile_dir(const std::filesystem::path& path);

}  // namespace sorn_lib::chrome
