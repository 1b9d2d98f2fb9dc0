#include "sorn/src/chrome/chrome_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace sorn_lib::chrome {

using namespace std::chrono_literals;

struct ChromeProcess::Shared {
  pid_t pid = -1;
  mutable std::mutex mutex;
  mutable std::condition_variable ended;
  std::optional<int> status;  // set once the child has been collected

  // Under `mutex`. Collects the child when it has ended; with `block`, waits
  // for that. False when the system knows no such child.
  bool collect(bool block) {
    if (status) return true;
    int wait_status = 0;
    pid_t done = -1;
    while ((done = ::waitpid(pid, &wait_status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == pid) {
      status = wait_status;
      ended.notify_all();
      return true;
    }
    return done == 0;
  }
};

namespace {

// Waits for the end without collecting, then collects under the lock: until
// the status is recorded the child is at least a zombie, so its id (and its
// group's) stays taken while kill_group() may still signal it.
void reap(std::shared_ptr<ChromeProcess::Shared> shared) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(shared->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard lock(shared->mutex);
  if (!shared->collect(true) && !shared->status) {
    // Not our child (any more): nobody can collect it, so stop waiting for it.
    shared->status = 0;
    shared->ended.notify_all();
  }
}

}  // namespace

ChromeProcess::ChromeProcess(pid_t pid) : shared_(std::make_shared<Shared>()) {
  shared_->pid = pid;
  std::thread(reap, shared_).detach();
}

sorn::Result<ChromeProcess> ChromeProcess::spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return sorn::fail(std::error_code(EINVAL, std::system_category()).message());
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);  // its own group, led by the child
  // Only the standard streams go to Chrome: an inherited socket (a signal
  // server's listener, its clients) would stay open in Chrome after the
  // program closed it, keeping its port taken.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, pointers[0], &files, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return sorn::fail(std::error_code(error, std::system_category()).message());
  return ChromeProcess(pid);
}

pid_t ChromeProcess::pid() const { return shared_->pid; }

ChromeProcess::State ChromeProcess::poll() const {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->collect(false)) return State::unknown;
  return shared_->status ? State::exited : State::running;
}

std::optional<int> ChromeProcess::exit_status() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

bool ChromeProcess::wait_for_exit(std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->ended.wait_for(lock, limit, [&] { return shared_->status.has_value(); });
}

void ChromeProcess::kill_group() const {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->status) return;
    ::killpg(shared_->pid, SIGKILL);
  }
  // SIGKILL cannot be caught; the bound only guards against a process stuck
  // in the kernel.
  wait_for_exit(10s);
}

}  // namespace sorn_lib::chrome
