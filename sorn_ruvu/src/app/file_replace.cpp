#include "sorn_ruvu/src/app/file_replace.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

}  // namespace

sorn::Result<void> replace_file(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return sorn::fail(ec.message());
  }
  std::filesystem::path temp = path;
  temp += fmt::format(".{}.tmp", ::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return sorn::fail(system_text(errno));
  bool written = write_all(fd, text) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && std::rename(temp.c_str(), path.c_str()) == 0) return sorn::success();
  if (written) error = errno;
  std::remove(temp.c_str());
  return sorn::fail(system_text(error));
}

}  // namespace sorn_ruvu_lib::app
