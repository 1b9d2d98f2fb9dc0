#include "sorn/src/chrome/chrome_process.hpp"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace sorn_lib::chrome {

ChromeProcess& ChromeProcess::operator=(ChromeProcess&& other) noexcept {
  pid_ = other.pid_;
  reaped_ = other.reaped_;
  other.pid_ = -1;
  return *this;
}

ChromeProcess::State ChromeProcess::poll() {
  if (pid_ <= 0) return State::unknown;
  if (reaped_) return State::exited;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == 0) return State::running;
  if (done == pid_) {
    reaped_ = true;
    return State::exited;
  }
  return State::unknown;
}

void ChromeProcess::kill_group() {
  if (pid_ <= 0 || reaped_) return;
  ::killpg(pid_, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught, so this wait is short; EINTR retries.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

}  // namespace sorn_lib::chrome
