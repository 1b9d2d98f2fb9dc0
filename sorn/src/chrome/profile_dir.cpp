#include "sorn/src/chrome/profile_dir.hpp"

#include "common/shell/app_paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace sorn_lib::chrome {

namespace fs = std::filesystem;

namespace {

// The window's and the driver's application identifier.
constexpr const char* kAppIdentifier = "com.sorn.app";

sorn::Error failed(int error_number) {
  return sorn::fail("Failed to create profile dir: " + std::error_code(error_number, std::system_category()).message());
}

// A path that exists is fit for reuse only as a real folder of our own.
sorn::Result<void> check_existing(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return failed(ELOOP);
  if (!S_ISDIR(info.st_mode)) return failed(ENOTDIR);
  if (info.st_uid != ::geteuid()) return failed(EPERM);
  return sorn::success();
}

}  // namespace

sorn::Result<void> prepare_profile_dir(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return check_existing(info);
  if (path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return failed(error.value());
  }
  if (::mkdir(path.c_str(), 0700) != 0) {
    const int error_number = errno;
    // Another start may have created it in between.
    if (error_number == EEXIST && ::lstat(path.c_str(), &info) == 0) return check_existing(info);
    return failed(error_number);
  }
  return sorn::success();
}

sorn::Result<fs::path> profile_base_dir() {
  // The application data folder is the user's own: made like any folder of
  // the program. The shared temporary folder gets the strict checks.
  if (auto data = sorn::shell::app_data_dir(kAppIdentifier)) {
    std::error_code error;
    fs::create_directories(*data, error);
    if (error) return failed(error.value());
    return fs::path(*data);
  }
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) return failed(error.value());
  base /= "sorn-" + std::to_string(::geteuid());
  auto prepared = prepare_profile_dir(base);
  if (!prepared) return std::move(prepared).take_error();
  return base;
}

sorn::Result<fs::path> default_profile_dir(std::uint16_t port) {
  auto base = profile_base_dir();
  if (!base) return base;
  return *base / ("sorn-profile-" + std::to_string(port));
}

}  // namespace sorn_lib::chrome
