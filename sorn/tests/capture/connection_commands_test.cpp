// launch_chrome's readiness wait and failure clean-up, get_connection_status,
// close_chrome (also while a request holds the browser slot and the browser
// never answers), and the captured-results commands.
#include "capture_support.hpp"
#include "fixtures/fake_devtools.hpp"
#include "sorn/src/app/app_state.hpp"
#include "sorn/src/chrome/chrome_discovery.hpp"
#include "sorn/src/presentation/commands/connection_commands.hpp"
#include "sorn/src/presentation/commands/launch_command.hpp"

#include "common/shell/testing/child_process.hpp"

#include <boost/json/serialize.hpp>
#include <gmock/gmock.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>

namespace {

using namespace capture_test;
using namespace sorn_lib::presentation::commands;
using ::testing::ElementsAre;

// Each test gets a fresh application state on the fixture's runtime.
class ConnectionCommands : public CaptureTest {
 protected:
  std::shared_ptr<sorn_lib::app::AppState> state = sorn_lib::app::app_state_new(runtime.executor());
};

TEST_F(ConnectionCommands, ReadinessCountsOnlyTwoHundredsAndBoundsEachTry) {
  // Short wait settings keep the failing cases brief.
  const DevToolsWait quick{2, 10ms, 300ms};
  struct Case {
    sorn_test::FakeDevTools::Options options;
    bool ready;
  };
  std::vector<Case> cases;
  // Only a 200 that answers counts as ready. 404 and 500 fail, and so does an endpoint that
  // accepts the connection but never replies, which each try's bound must cut off.
  cases.push_back({{200, std::nullopt, false, false}, true});
  cases.push_back({{404, std::nullopt, false, false}, false});
  cases.push_back({{500, std::nullopt, false, false}, false});
  cases.push_back({{200, std::nullopt, true, false}, false});  // accepts and never answers
  for (auto& c : cases) {
    sorn_test::FakeDevTools fake(c.options);
    auto ready = run(wait_for_devtools(fake.port(), quick));
    EXPECT_EQ(ready.ok(), c.ready) << c.options.version_status << (c.options.silent_http ? " silent" : "");
    if (!ready.ok()) {
      // Every failing case reports the same text whatever the cause.
      EXPECT_EQ(ready.error(), "CDP connection failed after launch");
    }
  }
}

// The launch probes the DevTools ports 9901..9910; the suite name gives it their lock.
class ChromePorts : public ConnectionCommands {
 protected:
  // launch_and_connect with the argv-recorder stub as Chrome (its child
  // keeps it running), in `dir`; once the stub wrote its arguments, `fake`
  // answers as its DevTools endpoint with `endpoint` on the port it was given.
  sorn::Result<LaunchChromeResult> launch_on_stub(const std::string& dir, sorn_test::FakeDevTools::Options endpoint,
                                                  std::unique_ptr<sorn_test::FakeDevTools>& fake) {
    ::setenv("SORN_ARGV_FILE", (dir + "/argv").c_str(), 1);
    ::setenv("SORN_STUB_CHILD_FILE", (dir + "/child").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // start rather than run, so the launch proceeds on the runtime while this thread waits for the
    // stub's argv file. The finder returns the argv-recorder fixture as Chrome.
    auto launched = start(launch_and_connect(events, state, "http://127.0.0.1:1/", [] {
      return std::optional<std::string>(SORN_FIXTURES_DIR "/argv-recorder");
    }));
    std::string argv;
    // Up to 500 polls 10 ms apart, about 5 s, for the stub to write its arguments.
    for (int i = 0; i < 500 && argv.empty(); ++i) {
      argv = sorn::shell::testing::read_file(dir + "/argv");
      if (argv.empty()) std::this_thread::sleep_for(10ms);
    }
    const std::string flag = "--remote-debugging-port=";
    const auto at = argv.find(flag);
    if (at != std::string::npos) {
      // atoi stops at the first non-digit, so later arguments do not matter;
      // "--remote-debugging-port=9903 --x" gives 9903.
      endpoint.port = static_cast<std::uint16_t>(std::atoi(argv.c_str() + at + flag.size()));
      // The fake endpoint is created only once the launch has chosen its port, so it answers on
      // that port.
      fake = std::make_unique<sorn_test::FakeDevTools>(endpoint);
    }
    // A launch still running after 30 s throws, which fails the test.
    if (launched.wait_for(30s) != std::future_status::ready) throw std::runtime_error("the launch did not end");
    ::unsetenv("SORN_ARGV_FILE");
    ::unsetenv("SORN_STUB_CHILD_FILE");
    if (!fake) throw std::runtime_error("the stub named no DevTools port: " + argv);
    return launched.get();
  }
};

TEST_F(ChromePorts, ALaunchWhoseChromeNeverAnswersEndsItAndLeavesTheStateAlone) {
  const std::string dir = sorn::shell::testing::make_temp_dir("capture-stub-");
  const std::string stub = dir + "/chrome-stub";
  {
    std::ofstream out(stub);
    // The script writes its own pid and then execs sleep. exec keeps the pid, so the file names
    // the sleeping process.
    out << "#!/bin/sh\necho $$ > \"" << dir << "/pid\"\nexec sleep 120\n";
  }
  ASSERT_EQ(::chmod(stub.c_str(), 0755), 0);
  ::setenv("CHROME_PATH", stub.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dir.c_str(), 1);

  // The stub opens no DevTools port, so the readiness wait fails.
  auto launched = run(launch_and_connect(events, state, "http://127.0.0.1:1/"));
  ::unsetenv("CHROME_PATH");
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error(), "CDP connection failed after launch");
  EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
  // No ChromeProcess may be left stored after the failed launch.
  EXPECT_FALSE(run([](auto s) -> asio::awaitable<bool> { co_return (co_await s->chrome_process->read())->has_value(); }(state)));

  const pid_t pid = std::atoi(sorn::shell::testing::read_file(dir + "/pid").c_str());
  // atoi returns 0 for an empty or unreadable file, so this catches a stub that never wrote its
  // pid.
  ASSERT_GT(pid, 0);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    // ESRCH comes only once the process has exited and been reaped; a zombie still accepts signal
    // 0. The loop allows about 5 s.
    gone = ::kill(pid, 0) == -1 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "the stub still runs (or was never reaped)";
}

// Chrome started, but its version endpoint names no browser socket: the
// launch fails with the reader's text, ends Chrome's group and leaves the
// state alone.
TEST_F(ChromePorts, ALaunchWhoseConnectFailsEndsChromeAndLeavesTheStateAlone) {
  const std::string dir = sorn::shell::testing::make_temp_dir("capture-stub-");
  sorn_test::FakeDevTools::Options options;
  // A version body without webSocketDebuggerUrl lets readiness succeed but makes the connect fail
  // while parsing it.
  options.version_body = R"({"Browser":"HeadlessChrome/156.0.0.0","Protocol-Version":"1.3","User-Agent":"x",)"
                         R"("V8-Version":"1","WebKit-Version":"1"})";
  std::unique_ptr<sorn_test::FakeDevTools> fake;
  auto result = launch_on_stub(dir, options, fake);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("JSON serialization error: JSON parse failed: missing field `webSocketDebuggerUrl`"))
      << result.error();
  EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
  EXPECT_FALSE(run([](auto s) -> asio::awaitable<bool> { co_return (co_await s->chrome_process->read())->has_value(); }(state)));

  // The stub's child, in Chrome's group, ended too (gone, or a zombie
  // left to whoever adopted it).
  const pid_t child = std::atoi(sorn::shell::testing::read_file(dir + "/child").c_str());
  ASSERT_GT(child, 0);
  // Ended means the stat file cannot be read or its third field, the process state, is "Z".
  auto ended = [child] {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid_text, name, process_state;
    return !(stat >> pid_text >> name >> process_state) || process_state == "Z";
  };
  bool gone = false;
  // Stops as soon as ended() holds, polling up to 500 times 10 ms apart.
  for (int i = 0; i < 500 && !(gone = ended()); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(gone) << "Chrome's group still runs";
}

// The DevTools link ends while the launched Chrome (a stub that waits)
// still runs, or after it exited. The status turns disconnected either way;
// only an exit the reaper saw clears the process and the port, and a Chrome
// that still runs is never killed for it, only by close_chrome.
TEST_F(ChromePorts, ALostLinkIsALostBrowserOnlyOnceTheBrowserExited) {
  // Each pass starts from a fresh state, fresh logs and a fresh stub.
  for (const bool browser_exits : {false, true}) {
    SCOPED_TRACE(browser_exits ? "browser exited" : "browser runs");
    sorn_test::LogCapture logs("warn");
    state = sorn_lib::app::app_state_new(runtime.executor());
    std::unique_ptr<sorn_test::FakeDevTools> fake;
    // Default options give a fully answering endpoint, so the launch succeeds.
    auto result = launch_on_stub(sorn::shell::testing::make_temp_dir("capture-stub-"), {}, fake);
    ASSERT_TRUE(result.ok()) << result.error();
    // A copy of the stored ChromeProcess, kept so the test can poll and wait on it after the state
    // changes.
    const auto process = run([](auto s) -> asio::awaitable<std::optional<sorn_lib::chrome::ChromeProcess>> {
      co_return *co_await s->chrome_process->read();
    }(state));
    ASSERT_TRUE(process);

    if (browser_exits) {
      ::kill(-process->pid(), SIGKILL);
      ASSERT_TRUE(process->wait_for_exit(10s));
    }
    // Ends the DevTools connection while the process is either still alive or already gone.
    fake->drop();
    const std::string port = std::to_string(fake->port());
    if (browser_exits) {
      // Waits up to 20 s for one occurrence of the log line.
      ASSERT_TRUE(logs.wait_for("[EventLoop] Browser connection lost; connection state cleared", 1, 20s));
      EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
      EXPECT_EQ(logs.lines_with("DevTools connection lost").size(), 0u);
      // The checks below apply only while the browser still runs.
      continue;
    }
    ASSERT_TRUE(logs.wait_for("[EventLoop] DevTools connection lost while Chrome still runs", 1, 20s));
    EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))),
              R"({"connected":false,"cdp_port":)" + port + "}");
    EXPECT_EQ(process->poll(), sorn_lib::chrome::ChromeProcess::State::running);
    EXPECT_EQ(logs.lines_with("Browser connection lost").size(), 0u);

    // Only close_chrome ends the running Chrome and clears the port.
    EXPECT_TRUE(run(close_chrome(state)).is_null());
    EXPECT_TRUE(process->wait_for_exit(10s));
    EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
  }
}

TEST_F(ConnectionCommands, ALaunchWithoutChromeSaysSoAndChangesNothing) {
  auto launched = run(launch_and_connect(events, state, "http://127.0.0.1:1/", [] {
    // Neither path exists, so no Chrome is found.
    return sorn_lib::chrome::first_existing({"/nonexistent/chrome", "/nonexistent/chromium"});
  }));
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error(), "Chrome이 설치되어 있지 않습니다.");
  EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
  EXPECT_FALSE(run([](auto s) -> asio::awaitable<bool> { co_return (co_await s->chrome_process->read())->has_value(); }(state)));
}

// Even with nothing launched, close_chrome logs all five steps in order. Each line carries a
// timing in parentheses that varies, so only the prefixes are checked.
TEST_F(ConnectionCommands, CloseWithNothingLaunchedLogsItsFiveSteps) {
  sorn_test::LogCapture logs("info");
  EXPECT_TRUE(run(close_chrome(state)).is_null());
  const auto lines = logs.messages("sorn_lib::presentation::commands");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[Command] close_chrome started");
  EXPECT_TRUE(lines[1].starts_with("[Command] After shutdown sleep (")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("[Command] Taking cdp_manager (")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("[Command] WS instances cleared (")) << lines[3];
  EXPECT_TRUE(lines[4].starts_with("[Command] Chrome closed successfully (total: ")) << lines[4];
}

TEST_F(ConnectionCommands, CloseEndsInBoundedTimeWhileARequestHoldsTheSlotAndTheBrowserIsSilent) {
  sorn_test::FakeDevTools fake;
  // Runtime.evaluate never gets a reply, so the held request below stays pending.
  fake.stay_silent("Runtime.evaluate");
  // A sleeping process serves as the ChromeProcess that close_chrome must end.
  auto chrome = sorn_lib::chrome::ChromeProcess::spawn({"/bin/sleep", "120"});
  ASSERT_TRUE(chrome.ok()) << chrome.error();
  // The watch starts at false; close_chrome must send true through the stored sender.
  auto stop = sorn::async::make_watch(runtime.executor(), false);
  run([](auto s, std::uint16_t port, sorn_lib::chrome::ChromeProcess process,
         sorn::async::WatchSender<bool> sender) -> asio::awaitable<void> {
    // This manager's reply time-out is far longer than the close bound used below, so the close
    // cannot rely on it.
    sorn_lib::cdp::CdpManager manager(co_await asio::this_coro::executor, port);  // 30 s reply time-out
    auto connected = co_await manager.connect();
    if (!connected) throw std::runtime_error(connected.error().display());
    *(co_await s->chrome_process->write()) = std::move(process);
    *(co_await s->cdp_port->write()) = port;
    *(co_await s->cdp_manager->write()) = manager;
    *(co_await s->shutdown_tx->write()) = std::move(sender);
    // The state now holds what a launch leaves: process, port, manager, shutdown sender, and one
    // registered socket "r1".
    co_await s->ws_handler->instance_manager()->register_ws_instance("r1", "t1", "wss://h/game", "game");
  }(state, fake.port(), *chrome, std::move(stop.sender)));

  // A command that borrows the manager across a reply that never comes.
  auto held = start([](auto s) -> asio::awaitable<std::string> {
    // The read lock on the slot stays held across the reply that never comes, so close_chrome must
    // finish while it is held.
    auto slot = co_await s->cdp_manager->read();
    sorn_lib::cdp::CdpManager manager = **slot;
    auto reply = co_await manager.send_to_browser("Runtime.evaluate");
    co_return reply.ok() ? std::string("reply") : reply.error().display();
  }(state));
  // The fake must have received the request before the close starts, so the request is truly in
  // flight.
  ASSERT_TRUE(fake.wait_for_frames(1, 10s));

  // close_chrome is given 500 ms; the 15 s wait only guards against a hang.
  auto closed = start(close_chrome(state, 500ms));
  ASSERT_EQ(closed.wait_for(15s), std::future_status::ready) << "close_chrome did not end";
  EXPECT_TRUE(closed.get().is_null());
  ASSERT_EQ(held.wait_for(5s), std::future_status::ready);
  // The pending request fails with "Connection closed" instead of waiting out its own time-out.
  EXPECT_EQ(held.get(), "Connection closed");

  EXPECT_EQ(boost::json::serialize(run(get_connection_status(state))), R"({"connected":false,"cdp_port":null})");
  // The shutdown watch now carries true.
  EXPECT_TRUE(stop.receiver.get());
  EXPECT_EQ(run(state->ws_handler->instance_manager()->count_connected_ws_instances()), 0u);
  EXPECT_FALSE(run(state->ws_handler->instance_manager()->get_ws_instance("r1")));
  EXPECT_TRUE(chrome->wait_for_exit(5s));
  // The shutdown sender is removed from the state.
  EXPECT_FALSE(run([](auto s) -> asio::awaitable<bool> { co_return (co_await s->shutdown_tx->read())->has_value(); }(state)));
}

TEST_F(ConnectionCommands, ResultsCommandsAnswerTheStoreAndEmptyIt) {
  EXPECT_EQ(boost::json::serialize(run(get_ws_results(state))), "[]");
  run([](auto s) -> asio::awaitable<void> {
    // 150 results are pushed, each carrying its number as details.
    for (int i = 1; i <= 150; ++i)
      co_await s->ws_handler->push_ws_result(strategy::StrategyParseResult::ws("prog", "wss://h", 2, i));
  }(state));
  const auto results = run(get_ws_results(state)).as_array();
  // Only the newest 100 are kept: 150 − 100 + 1 = 51 is the oldest left, and 150 the newest.
  ASSERT_EQ(results.size(), 100u);
  EXPECT_EQ(results.front().at("details"), 51);
  EXPECT_EQ(results.back().at("details"), 150);
  std::vector<std::string> keys;
  for (const auto& member : results.front().as_object()) keys.emplace_back(member.key());
  // The serialised key order of a stored result.
  EXPECT_THAT(keys, ElementsAre("parser_type", "strategy_type", "url", "content_length", "timestamp", "details"));
  // Clearing answers null and leaves the store empty.
  EXPECT_TRUE(run(clear_ws_results(state)).is_null());
  EXPECT_EQ(boost::json::serialize(run(get_ws_results(state))), "[]");
}

}  // namespace
