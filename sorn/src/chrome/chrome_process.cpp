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

struct ChromeProcess::State {
  pid_t pid = -1;
  mutable std::mutex mutex;
  mutable std::condition_variable ended;
  std::optional<int> status;  // set once the child has been collected
};

namespace {

// Waits without collecting first, so that kill() (which checks `status`
// under the mutex) can never hit a reused process id: until the status is
// recorded the child is at least a zombie and its id stays taken.
void reap(std::shared_ptr<ChromeProcess::State> state) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard lock(state->mutex);
  int status = 0;
  while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
  }
  state->status = status;
  state->ended.notify_all();
}

}  // namespace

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

  auto state = std::make_shared<State>();
  state->pid = pid;
  std::thread(reap, state).detach();
  return ChromeProcess(std::move(state));
}

pid_t ChromeProcess::id() const { return state_->pid; }

std::optional<int> ChromeProcess::exit_status() const {
  std::lock_guard lock(state_->mutex);
  return state_->status;
}

bool ChromeProcess::wait_for_exit(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->ended.wait_for(lock, limit, [&] { return state_->status.has_value(); });
}

void ChromeProcess::kill() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->status) ::kill(-state_->pid, SIGKILL);
}

}  // namespace sorn_lib::chrome
