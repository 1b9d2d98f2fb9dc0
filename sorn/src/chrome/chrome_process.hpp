#pragma once
// A started Chrome: the leader of its own process group. Move-only; dropping
// it leaves the process alone (ending it is an explicit step).
#include <sys/types.h>

namespace sorn_lib::chrome {

class ChromeProcess {
 public:
  enum class State { running, exited, unknown };

  explicit ChromeProcess(pid_t pid) : pid_(pid) {}
  ChromeProcess(ChromeProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ChromeProcess& operator=(ChromeProcess&& other) noexcept;
  ChromeProcess(const ChromeProcess&) = delete;
  ChromeProcess& operator=(const ChromeProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Asks without waiting whether the process has ended (reaping it if so);
  // `unknown` when the question itself failed.
  State poll();
  // SIGKILL to the whole process group, then reaps the leader.
  void kill_group();

 private:
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace sorn_lib::chrome
