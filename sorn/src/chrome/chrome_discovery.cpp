/*
 * Builds the ordered list of places to look for Chrome and returns the first path stat() accepts.
 * find_chrome applies both steps to the CHROME_PATH environment variable.
 */
#include "sorn/src/chrome/chrome_discovery.hpp"

#include "common/core/utf8.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace sorn_lib::chrome {

namespace {

constexpr std::array<std::string_view, 4> kInstallPaths{
    "/usr/bin/chromium",
    "/usr/bin/chromium-browser",
    "/usr/bin/google-chrome-stable",
    "/usr/bin/google-chrome",
};

}  // namespace

std::vector<std::string> chrome_candidates(const char* chrome_path_env) {
  std::vector<std::string> candidates;
  // An unset or non-UTF-8 CHROME_PATH is dropped without notice, and the search falls back to the
  // fixed install paths.
  if (chrome_path_env != nullptr && sorn::valid_utf8(chrome_path_env)) candidates.emplace_back(chrome_path_env);
  for (auto path : kInstallPaths) candidates.emplace_back(path);
  return candidates;
}

std::optional<std::string> first_existing(const std::vector<std::string>& candidates) {
  for (const auto& candidate : candidates) {
    struct stat info {};
    // stat follows symbolic links, so a link whose target is missing is skipped.
    if (::stat(candidate.c_str(), &info) == 0) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_chrome() { return first_existing(chrome_candidates(std::getenv("CHROME_PATH"))); }

}  // namespace sorn_lib::chrome
