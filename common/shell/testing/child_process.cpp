/*
 * Starts test child processes without a shell and reaps them. spawn merges the parent's environ
 * with the option overrides, points the standard streams at files and puts the child in a new
 * process group whose id equals its pid. That pid is the only state a ChildProcess holds. wait_for
 * clears it once the child is reaped, so the destructor kills the group and waits only for a child
 * nobody collected. run_to_end chains a temp folder, spawn, wait and file reads into one call.
 */
#include "common/shell/testing/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace sorn::shell::testing {

sorn::Result<ChildProcess> ChildProcess::spawn(const ProcessOptions& options) {
  // A std::map keeps names unique and sorted, so an override replaces the inherited value and envp
  // lists variables in name order; environ entries without '=' are dropped.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto eq = text.find('=');
    if (eq != std::string_view::npos) env[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
  }
  // Overrides apply in order, so a later pair for the same name wins; nullopt erases the name even
  // when it was inherited.
  for (const auto& [name, value] : options.env) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  // env_texts and args own the strings; envp and argv only point into them, so both must stay
  // alive and unresized until posix_spawn returns.
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env) env_texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  // Copied because data() on a non-const string gives the char* that posix_spawn's argv needs.
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child runs these actions in order before exec: fd 0 opens read-only, and fds 1 and 2 are
  // created or truncated with mode 0644; all three default to /dev/null.
  posix_spawn_file_actions_addopen(&actions, 0, options.stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Duplicates the caller's descriptor onto fd 3 in the child only; the caller still owns its own
  // copy and must close it.
  if (options.fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, options.fd3, 3);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 makes the child a new group leader with pgid equal to its pid, which the
  // negative pid in kill_group relies on.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] must name the executable by path.
  int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself instead of setting errno, hence strerror(rc).
  if (rc != 0) return sorn::fail("cannot start " + options.argv[0] + ": " + std::strerror(rc));
  return ChildProcess(pid);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill_group();
    waitpid(pid_, nullptr, 0);
  }
}

void ChildProcess::kill_group() {
  // A negative pid signals the whole group, so processes the child started die with it; SIGKILL
  // cannot be caught or ignored.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

// Polls with WNOHANG every 20 ms instead of blocking, so the limit holds. A death by signal maps
// to 128 + signal, e.g. SIGKILL (9) gives 137. After reaping, pid_ is -1, so later calls return
// nullopt and the destructor does nothing.
std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    // The deadline is checked only after a poll, so a limit of zero still checks once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Reads the whole file as binary; a file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string make_temp_dir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, e.g. "/tmp/sorn-run-XXXXXX".
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place and creates the folder; callers treat the empty result
  // as failure.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// options is taken by value, so the three stream paths are overwritten without touching the
// caller's copy.
sorn::Result<Finished> run_to_end(ProcessOptions options, const std::string& input, std::chrono::milliseconds limit) {
  std::string dir = make_temp_dir("sorn-run-");
  if (dir.empty()) return sorn::fail("cannot make a temp folder");
  options.stdin_path = dir + "/stdin";
  options.stdout_path = dir + "/stdout";
  options.stderr_path = dir + "/stderr";
  // The temporary ofstream is destroyed at the end of this statement, which flushes and closes the
  // input before the child opens it.
  std::ofstream(options.stdin_path, std::ios::binary) << input;
  auto child = ChildProcess::spawn(options);
  if (!child) return std::move(child).take_error();
  // On a timeout or spawn failure the early return leaves cleanup to the ChildProcess destructor,
  // which kills and reaps the group.
  auto code = child->wait_for(limit);
  if (!code) return sorn::fail(options.argv[0] + " did not end in time");
  Finished finished{*code, read_file(options.stdout_path), read_file(options.stderr_path)};
  // The files go before the folder because rmdir only removes an empty directory.
  std::remove(options.stdin_path.c_str());
  std::remove(options.stdout_path.c_str());
  std::remove(options.stderr_path.c_str());
  rmdir(dir.c_str());
  return finished;
}

}  // namespace sorn::shell::testing
