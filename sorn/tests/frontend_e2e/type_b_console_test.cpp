// The Type-B console end to end: the built front end in Chromium with every
// command forwarded to sorn-driver, which runs the real Chromium on the fake
// game site. The page script drives the page; the site reports what it got.
#include "fixtures/fake_game_site.hpp"

#include "common/shell/testing/child_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
namespace testing_shell = sorn::shell::testing;

// Quotes, backslashes, a line feed and a tab, none of them escaped on arrival.
constexpr const char* kMessage = "{\"say\": \"a \\\"quoted\\\" \\\\ path\"}\n\tC:\\dir\\\"x\"";

TEST(RealChrome, TypeBConsoleSendsThroughTheLobbySocketAndRunsAWorkflowClick) {
  sorn_test::FakeGameSite site;
  const auto dir = testing_shell::make_temp_dir("sorn-type-b-e2e-");
  testing_shell::ProcessOptions options;
  options.argv = {SORN_NODE, SORN_PAGE_E2E_DIR "/type-b-console.mjs"};
  options.cwd = SORN_PAGE_E2E_DIR;
  options.env = {{"SORN_DRIVER", SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"},
                 {"SORN_DIST", SORN_FRONTEND_DIST},
                 {"LOBBY_URL", site.lobby_url()},
                 {"MESSAGE", kMessage},
                 {"CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless"}};
  options.stdout_path = dir + "/out.txt";
  options.stderr_path = dir + "/err.txt";
  auto child = testing_shell::ChildProcess::spawn(options);
  ASSERT_TRUE(child.ok()) << child.error();
  const auto code = child->wait_for(150s);
  const auto errors = testing_shell::read_file(options.stderr_path);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(code, 0) << errors;

  const auto received = site.received();
  EXPECT_THAT(received, testing::Contains(std::string(kMessage)));
  EXPECT_THAT(received, testing::Contains(std::string("clickTestBtn clicked")));
}

}  // namespace
