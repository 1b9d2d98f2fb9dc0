#pragma once
// A started child process in its own process group (Chrome and its
// helpers). A reaper thread waits for it from the start, so it never lingers
// as a zombie, whoever holds the handle. Dropping the last handle leaves the
// process running (the reaper still collects it). Every collection happens
// under one lock that kill_group() also takes, so a process id that the
// system may already have reused is never signalled.
//
// Copies share one process. Safe from any thread.
#include "common/core/result.hpp"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::chrome {

class ChromeProcess {
 public:
  enum class State { running, exited, unknown };

  // posix_spawn of argv[0] with `argv` (no shell, no PATH search), the
  // caller's environment, working folder and standard streams, as the leader
  // of a new process group. The error is the operating system's text.
  static sorn::Result<ChromeProcess> spawn(const std::vector<std::string>& argv);
  // Takes over a child of this process that leads its own process group.
  explicit ChromeProcess(pid_t pid);

  pid_t pid() const;
  // True for copies of one handle.
  bool same_as(const ChromeProcess& other) const { return shared_ == other.shared_; }
  // Without waiting: `exited` once the child has ended (collecting it then),
  // `running` before, `unknown` when the question itself failed.
  State poll() const;
  // The wait status once the child has been collected.
  std::optional<int> exit_status() const;
  // True when the child ended within `limit`.
  bool wait_for_exit(std::chrono::milliseconds limit) const;
  // SIGKILL to the whole process group unless the child has been collected,
  // then waits (bounded) until it is.
  void kill_group() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace sorn_lib::chrome
