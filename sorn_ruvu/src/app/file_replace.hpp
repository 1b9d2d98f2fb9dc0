#pragma once
// Writes a whole file through a temporary file in the same folder, synced
// and then renamed over the old one, so a crash never leaves a truncated
// file; the folder is synced after the rename. The folder is created when
// missing. Errors are the system's description, without prefix.
#include "common/core/result.hpp"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::app {

// Gives the suffix of each temporary name tried, appended to the file's
// path; empty means ".<pid>.<random>.tmp". Tests fix it to know the names.
using TempSuffixes = std::function<std::string()>;

// `mode` is the new file's permission bits (before the umask). The temporary
// file is created new (never a leftover, never through a symbolic link) with
// that mode, so a 0600 file is never readable by others, not even in between.
sorn::Result<void> replace_file(const std::filesystem::path& path, std::string_view text, mode_t mode = 0666,
                                const TempSuffixes& suffixes = {});

}  // namespace sorn_ruvu_lib::app
