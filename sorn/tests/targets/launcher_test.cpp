/*
 * Tests Chrome discovery, spawning, port choice, profile folders and process groups, using the
 * argv-recorder fixture in place of Chrome. The fixture writes its arguments one per line to the
 * file named by SORN_ARGV_FILE and, when SORN_STUB_CHILD_FILE is set, writes the pid of a child it
 * waits on to that file. ScopedEnv and TempDir keep every path and variable inside the test.
 * HeldPort occupies loopback ports so that the launcher's port choice can be steered.
 */
#include "targets_test_support.hpp"

#include "common/async/runtime.hpp"
#include "common/shell/command_router.hpp"
#include "sorn/src/chrome/chrome_discovery.hpp"
#include "sorn/src/chrome/chrome_launcher.hpp"
#include "sorn/src/chrome/port_choice.hpp"
#include "sorn/src/chrome/process_group_kill.hpp"
#include "sorn/src/chrome/profile_dir.hpp"
#include "sorn/src/presentation/commands/browser_commands.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace sorn_lib::chrome {
namespace {

using namespace targets_testing;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

// The installed paths, in the order they are tried after any CHROME_PATH.
const std::vector<std::string> kInstallPaths{"/usr/bin/chromium", "/usr/bin/chromium-browser",
                                             "/usr/bin/google-chrome-stable", "/usr/bin/google-chrome"};

// A listener on 127.0.0.1:port, or nothing when someone else holds it.
struct HeldPort {
  explicit HeldPort(std::uint16_t port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // Connections of an earlier Chromium on this port may linger in TIME_WAIT:
    // a listener binds anyway, as the program's own probe does.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If bind or listen fails, fd becomes -1, the expectation below reports the port, and the
    // destructor closes nothing.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
      close(fd);
      fd = -1;
    }
    EXPECT_GE(fd, 0) << "port " << port << " could not be held";
  }
  ~HeldPort() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
};

// Returns one element per line, and an empty vector when the file is missing.
std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Polls every 20 ms and gives up once kWait has passed.
bool wait_for_file(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Gone, or a zombie that only the system's init still has to collect.
bool process_ended(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    // /proc/<pid>/stat starts with the pid, the name and the state letter. A failed read means the
    // process is gone, and "Z" means it is a zombie.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_text, name, state;
    if (!(stat >> pid_text >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Collected by its parent: no such process any more, not even a zombie.
bool process_collected(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    // Signal 0 only checks that the pid exists; a zombie still exists, so ESRCH means the process
    // was collected.
    if (kill(pid, 0) == -1 && errno == ESRCH) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// A set CHROME_PATH goes first exactly as given, spaces included. An unset value adds nothing, and
// so does one that is not valid UTF-8.
TEST(ChromeDiscovery, CandidatesPutAUsableChromePathFirst) {
  struct Case {
    const char* env;
    std::vector<std::string> expected_first;
  };
  // The 0xff byte makes this path invalid UTF-8.
  const std::string invalid_utf8 = "/opt/chrom\xff";
  const std::vector<Case> cases{
      {nullptr, {}},
      {"/opt/my chrome/chrome", {"/opt/my chrome/chrome"}},
      {" /untrimmed ", {" /untrimmed "}},
      {invalid_utf8.c_str(), {}},
  };
  for (const auto& c : cases) {
    auto expected = c.expected_first;
    expected.insert(expected.end(), kInstallPaths.begin(), kInstallPaths.end());
    EXPECT_EQ(chrome_candidates(c.env), expected) << (c.env ? c.env : "(unset)");
  }
}

// Existence is all that counts, so a folder wins, and an empty path never exists, which gives
// nullopt.
TEST(ChromeDiscovery, FirstExistingPathWinsEvenWhenItIsAFolder) {
  TempDir dir;
  const auto missing = (dir.path() / "missing").string();
  EXPECT_EQ(first_existing({missing, dir.path().string()}), dir.path().string());
  EXPECT_EQ(first_existing({missing, ""}), std::nullopt);
}

// The reply is taken from the router's callback and must be ok.
TEST(ChromeDiscovery, FindChromeCommandAnswersThePathFound) {
  sorn::async::Runtime runtime{1};
  sorn::shell::CommandRouter router(runtime.executor());
  presentation::commands::register_browser_commands(router);
  auto call = [&] {
    std::optional<sorn::shell::Reply> reply;
    router.invoke("find_chrome", {}, [&](sorn::shell::Reply r) { reply.emplace(std::move(r)); });
    EXPECT_TRUE(reply && reply->ok());
    return reply->value();
  };
  const auto stub = fixture("argv-recorder").string();
  {
    ScopedEnv env("CHROME_PATH", stub);
    EXPECT_EQ(call(), boost::json::value(stub));
  }
  // A CHROME_PATH naming nothing falls through to the installed Chromium.
  ScopedEnv env("CHROME_PATH", "/nonexistent/chrome");
  EXPECT_EQ(call(), boost::json::value("/usr/bin/chromium"));
}

// Spawns the argv recorder and returns what it was given.
class SpawnTest : public ::testing::Test {
 protected:
  // Runs the stub with these options and waits for it to exit with status 0. It keeps the
  // LaunchedChrome in launched so the port and profile can be checked, and returns the arguments
  // the stub recorded, or nothing if the spawn failed.
  std::vector<std::string> spawn_and_record(ChromeLaunchOptions options) {
    auto result = spawn_chrome(fixture("argv-recorder").string(), std::move(options));
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    if (!result.ok()) return {};
    EXPECT_TRUE(result->process.wait_for_exit(kWait));
    EXPECT_EQ(result->process.exit_status(), 0);
    launched.emplace(std::move(*result));
    return read_lines(argv_file);
  }

  std::optional<LaunchedChrome> launched;

  // Members are built in the order they are declared, so temp must exist before the paths and
  // variables below it use it.
  TempDir temp;
  fs::path argv_file = temp.path() / "argv.txt";
  ScopedEnv argv_env{"SORN_ARGV_FILE", argv_file.string()};
  // With XDG_DATA_HOME under temp, the default profiles go to temp/data/com.sorn.app, which is
  // profile_base.
  ScopedEnv data_env{"XDG_DATA_HOME", (temp.path() / "data").string()};
  fs::path profile_base = temp.path() / "data" / "com.sorn.app";
};

using ChromePorts = SpawnTest;

// Ports 9901 to 9904 are held, so the launcher takes 9905. The argument order is the debugging
// address and port, the profile, three fixed flags, then --disable-gpu and --app=url.
TEST_F(ChromePorts, LaunchOptionsSkipHeldPortsAndOpenTheUrlAsAnApp) {
  std::vector<std::unique_ptr<HeldPort>> held;
  for (std::uint16_t port = 9901; port <= 9904; ++port) held.push_back(std::make_unique<HeldPort>(port));

  ChromeLaunchOptions options;
  options.url = "http://127.0.0.1:8080/lobby?x=1";
  options.disable_gpu = true;
  options.app_mode = true;
  const auto args = spawn_and_record(options);
  ASSERT_TRUE(launched);
  const std::uint16_t port = launched->port;
  EXPECT_EQ(port, 9905);  // the first free one
  const auto profile = profile_base / ("sorn-profile-" + std::to_string(port));
  EXPECT_EQ(launched->user_data_dir, profile);
  EXPECT_THAT(args, ElementsAre("--remote-debugging-address=127.0.0.1",
                                "--remote-debugging-port=" + std::to_string(port),
                                "--user-data-dir=" + profile.string(), "--no-first-run", "--disable-default-apps",
                                "--no-default-browser-check", "--disable-gpu",
                                "--app=http://127.0.0.1:8080/lobby?x=1"));
  struct stat info {};
  ASSERT_EQ(stat(profile.c_str(), &info), 0);
  // A new profile folder is created private to its owner.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// With 9901 to 9910 all held and no explicit port, choose_port still answers 9901.
TEST_F(ChromePorts, AllPortsHeldFallsBackToTheFirst) {
  std::vector<std::unique_ptr<HeldPort>> held;
  for (std::uint16_t port = 9901; port <= 9910; ++port) held.push_back(std::make_unique<HeldPort>(port));
  EXPECT_FALSE(is_port_available(9901));
  EXPECT_EQ(choose_port(std::nullopt), 9901);
}

// An explicit port is used as given, and headless adds --headless=new. Without app mode, the URL
// is the last argument even when it is empty.
TEST_F(SpawnTest, ExplicitPortHeadlessAndPlainUrl) {
  ChromeLaunchOptions options;
  options.url = "";
  options.port = 9950;
  options.headless = true;
  const auto args = spawn_and_record(options);
  EXPECT_THAT(args, ElementsAre("--remote-debugging-address=127.0.0.1", "--remote-debugging-port=9950",
                                "--user-data-dir=" + (profile_base / "sorn-profile-9950").string(), "--no-first-run",
                                "--disable-default-apps", "--no-default-browser-check", "--headless=new", ""));
}

// Three leading and three fixed arguments plus --app make seven. The path with spaces stays one
// argument, and its parent folders are created.
TEST_F(SpawnTest, ExplicitProfileFolderWithSpacesReachesChromeAsOneArgument) {
  ChromeLaunchOptions options;
  options.url = "about:blank";
  options.port = 9951;
  options.user_data_dir = temp.path() / "my profile" / "nested";
  options.app_mode = true;
  const auto args = spawn_and_record(options);
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[2], "--user-data-dir=" + (temp.path() / "my profile" / "nested").string());
  EXPECT_EQ(args[6], "--app=about:blank");
  EXPECT_TRUE(fs::is_directory(temp.path() / "my profile" / "nested"));
}

// A profile folder that already exists with mode 0700 is reused without changing its contents.
TEST_F(SpawnTest, ExistingProfileIsReusedUntouched) {
  const auto profile = profile_base / "sorn-profile-9952";
  fs::create_directories(profile);
  chmod(profile.c_str(), 0700);
  std::ofstream(profile / "Local State") << "kept";
  ChromeLaunchOptions options;
  options.port = 9952;
  spawn_and_record(options);
  std::ifstream kept(profile / "Local State");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
}

// Each unfit profile path is refused with its system error text, and the stub never runs, so the
// argv file is never written.
TEST_F(SpawnTest, UnfitProfilePathsAreRefusedAndNothingStarts) {
  fs::create_directories(profile_base);
  fs::create_directories(temp.path() / "elsewhere");
  fs::create_symlink(temp.path() / "elsewhere", profile_base / "sorn-profile-9953");
  std::ofstream(profile_base / "sorn-profile-9954") << "a file";
  fs::create_directories(profile_base / "sorn-profile-9955");
  // Only root can give the folder to another owner; otherwise "/" serves as the folder of another
  // user.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((profile_base / "sorn-profile-9955").c_str(), 65534, 65534), 0);
  }

  struct Case {
    std::optional<fs::path> user_data_dir;
    std::uint16_t port;
    std::string error;
  };
  std::vector<Case> cases{
      {std::nullopt, 9953, "Failed to spawn Chrome: Failed to create profile dir: Too many levels of symbolic links"},
      {std::nullopt, 9954, "Failed to spawn Chrome: Failed to create profile dir: Not a directory"},
      // A folder of another user: owned by "nobody" when we may chown, else the root folder.
      {root ? std::nullopt : std::optional<fs::path>("/"), 9955,
       "Failed to spawn Chrome: Failed to create profile dir: Operation not permitted"},
  };
  for (const auto& c : cases) {
    ChromeLaunchOptions options;
    options.port = c.port;
    options.user_data_dir = c.user_data_dir;
    auto result = spawn_chrome(fixture("argv-recorder").string(), options);
    ASSERT_FALSE(result.ok()) << c.port;
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_FALSE(fs::exists(argv_file));
}

// With neither HOME nor XDG_DATA_HOME set, the base is TMPDIR/sorn-<euid>. lstat checks the base
// itself, not what a link might point to.
TEST(ProfileBase, WithoutAHomeTheBaseIsAPrivateTemporaryFolder) {
  TempDir temp;
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv tmp("TMPDIR", temp.path().string());
  const auto base = temp.path() / ("sorn-" + std::to_string(geteuid()));

  auto profile = default_profile_dir(9957);
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_EQ(*profile, base / "sorn-profile-9957");
  struct stat info {};
  ASSERT_EQ(lstat(base.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A base planted by someone else is not used.
  fs::remove(base);
  fs::create_directories(temp.path() / "planted");
  fs::create_symlink(temp.path() / "planted", base);
  auto refused = default_profile_dir(9957);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Failed to create profile dir: Too many levels of symbolic links");
}

// The spawn error ends with the system's text for the failed exec.
TEST_F(SpawnTest, MissingProgramFailsWithTheSystemText) {
  ChromeLaunchOptions options;
  options.port = 9956;
  auto result = spawn_chrome((temp.path() / "no-chrome").string(), options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to spawn Chrome: No such file or directory");
}

// The stub leads its own process group, so its child's group id is the leader's pid. kill_group
// sends SIGKILL to the group and collects the leader, which is why the status shows SIGKILL and
// the leader's pid no longer exists.
TEST(ChromeProcessTest, KillEndsTheWholeGroupAndTheChildIsReaped) {
  TempDir temp;
  const auto child_file = temp.path() / "child.pid";
  ScopedEnv argv_env("SORN_ARGV_FILE", (temp.path() / "argv").string());
  ScopedEnv child_env("SORN_STUB_CHILD_FILE", child_file.string());
  auto process = ChromeProcess::spawn({fixture("argv-recorder").string()});
  ASSERT_TRUE(process.ok()) << process.error();
  ASSERT_TRUE(wait_for_file(child_file));
  pid_t child = 0;
  std::ifstream(child_file) >> child;
  ASSERT_GT(child, 0);
  EXPECT_EQ(getpgid(child), process->pid());
  EXPECT_EQ(process->poll(), ChromeProcess::State::running);

  process->kill_group();
  ASSERT_TRUE(process->exit_status());
  const int status = *process->exit_status();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(kill(process->pid(), 0), -1);  // collected: not even a zombie left
  EXPECT_EQ(errno, ESRCH);
  // The child is not this process's child, so it may stay a zombie until init collects it.
  EXPECT_TRUE(process_ended(child));
  EXPECT_EQ(process->poll(), ChromeProcess::State::exited);
  process->kill_group();  // after collection: nothing is signalled
}

// The task form hands a copy of the handle to the blocking pool: the
// caller's handle must stay whole (a handle released once too often reads
// freed memory under the sanitizers).
TEST(ChromeProcessTest, KillFromATaskLeavesTheCallersHandleWhole) {
  TempDir temp;
  ScopedEnv argv_env("SORN_ARGV_FILE", (temp.path() / "argv").string());
  sorn::async::Runtime runtime;
  // Three rounds repeat the copy and release of the handle, so a handle released once too often
  // would show up.
  for (int round = 0; round < 3; ++round) {
    // The stub waits on a child only when told where to write its pid.
    const auto child_file = temp.path() / ("child" + std::to_string(round) + ".pid");
    ScopedEnv child_env("SORN_STUB_CHILD_FILE", child_file.string());
    auto process = ChromeProcess::spawn({fixture("argv-recorder").string()});
    ASSERT_TRUE(process.ok()) << process.error();
    ASSERT_TRUE(wait_for_file(child_file));
    runtime.block_on(sorn_lib::chrome::kill_process_group(*process));
    ASSERT_TRUE(process->exit_status());
    EXPECT_TRUE(WIFSIGNALED(*process->exit_status()));
    EXPECT_EQ(process->poll(), ChromeProcess::State::exited);
  }
}

// Dropping the handle kills nothing. The test ends the group itself, using the negative pid, and
// the leader is still collected without a handle.
TEST(ChromeProcessTest, DroppedHandleLeavesTheProcessRunningAndItIsStillReaped) {
  TempDir temp;
  const auto child_file = temp.path() / "child.pid";
  ScopedEnv argv_env("SORN_ARGV_FILE", (temp.path() / "argv").string());
  ScopedEnv child_env("SORN_STUB_CHILD_FILE", child_file.string());
  pid_t leader = 0;
  {
    auto process = ChromeProcess::spawn({fixture("argv-recorder").string()});
    ASSERT_TRUE(process.ok());
    leader = process->pid();
  }
  ASSERT_TRUE(wait_for_file(child_file));
  EXPECT_EQ(kill(leader, 0), 0);  // still running after the handle is gone
  kill(-leader, SIGKILL);
  EXPECT_TRUE(process_collected(leader));
}

}  // namespace
}  // namespace sorn_lib::chrome
