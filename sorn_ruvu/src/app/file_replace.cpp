#include "sorn_ruvu/src/app/file_replace.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace sorn_ruvu_lib::app {
namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string random_suffix() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return fmt::format(".{}.{:016x}.tmp", ::getpid(), random());
}

// A new file beside `path` under a name nobody else holds: O_EXCL refuses a
// leftover (whose mode would stay) and a planted symbolic link alike.
int create_temp(const std::filesystem::path& path, mode_t mode, const TempSuffixes& suffixes,
                std::filesystem::path& temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = path;
    temp += suffixes ? suffixes() : random_suffix();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The rename is durable only once the folder's entry is on disk. A failure
// here changes nothing the caller could act on: the new file is in place.
void sync_folder(const std::filesystem::path& path) {
  std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

sorn::Result<void> replace_file(const std::filesystem::path& path, std::string_view text, mode_t mode,
                                const TempSuffixes& suffixes) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return sorn::fail(ec.message());
  }
  std::filesystem::path temp;
  int fd = create_temp(path, mode, suffixes, temp);
  if (fd < 0) return sorn::fail(system_text(errno));
  bool written = write_all(fd, text) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temp.c_str(), path.c_str()) == 0) {
    sync_folder(path);
    return sorn::success();
  }
  if (written) error = errno;
  std::remove(temp.c_str());
  return sorn::fail(system_text(error));
}

}  // namespace sorn_ruvu_lib::app
