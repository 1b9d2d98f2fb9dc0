#pragma once
// A started child process in its own process group. A reaper thread waits
// for it from the start, so it never lingers as a zombie, whoever holds the
// handle. Dropping the last handle leaves the process running (the reaper
// still collects it); kill() ends the whole group (Chrome's helpers
// included) unless the child has already been collected, so a recycled
// process id is never signalled.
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
  // posix_spawn of argv[0] with `argv` (no shell, no PATH search), the
  // caller's environment, working folder and standard streams (no other
  // descriptor is inherited). The error is
  // the operating system's text.
  static sorn::Result<ChromeProcess> spawn(const std::vector<std::string>& argv);

  pid_t id() const;
  // The wait status once the child has ended.
  std::optional<int> exit_status() const;
  bool has_exited() const { return exit_status().has_value(); }
  // True when the child ended within `limit`.
  bool wait_for_exit(std::chrono::milliseconds limit) const;
  // SIGKILL to the process group; nothing once the child has been collected.
  void kill() const;

  struct State;

 private:
  explicit ChromeProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace sorn_lib::chrome
