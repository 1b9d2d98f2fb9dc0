/*
 * Runs on_close_requested against the fixture's AppState and checks what it did through the
 * [APP-EXIT] lines it logs. With nothing set up, only the cleanup total is logged. With a shutdown
 * sender and a running child, it signals shutdown, kills and reaps the child and empties
 * chrome_process. With a connected CdpManager, it sends Browser.close and empties the manager.
 * State is filled through run, which blocks on a coroutine, and each LogCapture starts after that,
 * so only lines from the close sequence are seen.
 */
#include "sorn/src/app/exit_sequence.hpp"

#include "fixtures/fake_devtools.hpp"
#include "strategy/app_fixture.hpp"
#include "strategy/log_lines.hpp"

#include <csignal>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

namespace {

using sorn_test::LogCapture;

// The whole milliseconds a "... ({n}ms)" or "(total: {n}ms)" line carries.
long millis_in(const std::string& line) {
  std::smatch m;
  // The pattern is anchored at the end. For example, "(total: 123ms)" gives 123, and a line not
  // ending in digits followed by "ms)" gives -1.
  if (!std::regex_search(line, m, std::regex(R"((\d+)ms\)$)"))) return -1;
  return std::stol(m[1]);
}

class ExitSequence : public sorn_test::AppFixture {
 protected:
  void TearDown() override {
    // Kills the whole process group and reaps without blocking; tests that already reaped the
    // child reset child_ to -1, so this step is skipped for them.
    if (child_ > 0) ::killpg(child_, SIGKILL), ::waitpid(child_, nullptr, WNOHANG);
    AppFixture::TearDown();
  }

  // A stand-in for Chrome: the leader of its own process group.
  pid_t spawn_sleeper() {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // With group 0 the child leads a new group whose id is its own pid, which is what lets killpg
    // in TearDown reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    char arg0[] = "sleep", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    // The pid is written straight into child_, so TearDown can clean up even if the test stops
    // early.
    EXPECT_EQ(posix_spawn(&child_, "/bin/sleep", nullptr, &attr, argv, nullptr), 0);
    posix_spawnattr_destroy(&attr);
    return child_;
  }

  pid_t child_ = -1;
};

TEST_F(ExitSequence, BeforeChromeWasLaunchedOnlyTheTotalIsLogged) {
  LogCapture capture("info");
  sorn_lib::app::on_close_requested(runtime_, state_);
  const auto lines = messages_starting(capture, "[APP-EXIT]");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[APP-EXIT] Cleanup complete (total: ")) << lines[0];
  // Even with nothing to stop, the total must be at least 100ms.
  EXPECT_GE(millis_in(lines[0]), 100);
  // Every captured record must come from the sorn_lib target, not only the [APP-EXIT] ones.
  for (const auto& record : capture.lines()) EXPECT_EQ(record.target, "sorn_lib");
}

TEST_F(ExitSequence, StopsTheEventLoopAndEndsAChromeThatStillRuns) {
  // The watch starts at false and its sender goes into the state, so reading true afterwards shows
  // the shutdown signal was sent.
  auto watch = sorn::async::make_watch(runtime_.executor(), false);
  run([&]() -> boost::asio::awaitable<void> {
    *(co_await state_->shutdown_tx->write()) = std::move(watch.sender);
    *(co_await state_->chrome_process->write()) = sorn_lib::chrome::ChromeProcess(spawn_sleeper());
  }());

  LogCapture capture("info");
  sorn_lib::app::on_close_requested(runtime_, state_);
  auto lines = messages_starting(capture, "[APP-EXIT]");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("[APP-EXIT] Shutdown signal sent (")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("[APP-EXIT] Killing Chrome process (")) << lines[1];
  // The kill step alone must take at least 100ms.
  EXPECT_GE(millis_in(lines[1]), 100);
  EXPECT_TRUE(lines[2].starts_with("[APP-EXIT] Cleanup complete (total: ")) << lines[2];
  EXPECT_TRUE(watch.receiver.get());

  // Killed and reaped: no such process any more, not even a zombie.
  EXPECT_EQ(::kill(child_, 0), -1);
  // ESRCH means the pid is gone entirely, so the sequence also reaped the child.
  EXPECT_EQ(errno, ESRCH);
  child_ = -1;
  EXPECT_FALSE(run(state_->chrome_process->read())->has_value());

  // Run again: the sender stays, nothing else is left to stop.
  sorn_lib::app::on_close_requested(runtime_, state_);
  lines = messages_starting(capture, "[APP-EXIT]");
  // The same capture keeps collecting, so the second run adds two lines to the first three: the
  // signal again and the total, but no kill line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[3].starts_with("[APP-EXIT] Shutdown signal sent (")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("[APP-EXIT] Cleanup complete (total: ")) << lines[4];
}

TEST_F(ExitSequence, ClosesTheBrowserAndTakesTheManagerOut) {
  sorn_test::FakeDevTools browser;
  browser.stay_silent("Browser.close");  // a browser that never answers
  run([&]() -> boost::asio::awaitable<void> {
    sorn_lib::cdp::CdpManager manager(runtime_.executor(), browser.port());
    auto connected = co_await manager.connect();
    EXPECT_TRUE(connected.ok());
    *(co_await state_->cdp_manager->write()) = std::move(manager);
  }());

  LogCapture capture("info");
  sorn_lib::app::on_close_requested(runtime_, state_);
  const auto lines = messages_starting(capture, "[APP-EXIT]");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[APP-EXIT] Sending Browser.close (")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("[APP-EXIT] Cleanup complete (total: ")) << lines[1];
  // Exactly one CDP method reaches the browser.
  EXPECT_EQ(browser.methods(), std::vector<std::string>{"Browser.close"});
  // The client closes the connection even though Browser.close never got an answer.
  EXPECT_TRUE(browser.wait_for_client_close(std::chrono::seconds(10)));
  EXPECT_FALSE(run(state_->cdp_manager->read())->has_value());
}

TEST_F(ExitSequence, AChromeThatAlreadyExitedIsNotKilled) {
  const pid_t pid = spawn_sleeper();
  ::kill(pid, SIGTERM);
  // Wait (bounded) until it has ended, without reaping it.
  siginfo_t info{};
  // WNOWAIT leaves the ended process unreaped, so its pid still exists as a zombie when it is
  // handed to the state.
  ASSERT_EQ(::waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);
  run([&]() -> boost::asio::awaitable<void> {
    *(co_await state_->chrome_process->write()) = sorn_lib::chrome::ChromeProcess(pid);
  }());

  LogCapture capture("info");
  sorn_lib::app::on_close_requested(runtime_, state_);
  // A process that has already exited gets no kill line.
  EXPECT_EQ(messages_starting(capture, "[APP-EXIT] Killing").size(), 0u);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);  // already reaped by the poll
  child_ = -1;
}

}  // namespace
