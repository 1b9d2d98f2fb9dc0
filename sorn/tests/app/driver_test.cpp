// The headless driver of `sorn` as a separate process: JSON lines in,
// answers out, exit 0 at end of input.
#include "common/shell/testing/child_process.hpp"

#include <gtest/gtest.h>

namespace testing_ = sorn::shell::testing;

// Five commands go to one driver process, and its output must be exactly one answer line per
// command, each carrying the command's id.
TEST(SornDriver, AnswersCommandsLineByLineAndExitsAtEndOfInput) {
  testing_::ProcessOptions options;
  options.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
  // A fresh data folder for each run, so no stored settings from other runs are read.
  options.env = {{"XDG_DATA_HOME", testing_::make_temp_dir("sorn-driver-data-")}};
  // The cases are an exact command name, the same name with a trailing space, a missing required
  // argument, an unknown argument that is ignored, and a log call.
  auto run = testing_::run_to_end(options,
                                  "{\"id\":1,\"cmd\":\"greet\",\"args\":{\"name\":\"Ann\"}}\n"
                                  "{\"id\":2,\"cmd\":\"greet \",\"args\":{\"name\":\"Ann\"}}\n"
                                  "{\"id\":3,\"cmd\":\"greet\",\"args\":{}}\n"
                                  "{\"id\":4,\"cmd\":\"get_app_version\",\"args\":{\"unused\":true}}\n"
                                  "{\"id\":5,\"cmd\":\"log_from_frontend\",\"args\":{\"level\":\"ERROR\",\"message\":\"m\"}}\n",
                                  std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->err;
  // The second answer shows that command names are matched exactly, trailing space included. A
  // command with no value answers "ok":null.
  EXPECT_EQ(run->out,
            "{\"id\":1,\"ok\":\"Hello, Ann! Sorn is ready.\"}\n"
            "{\"id\":2,\"error\":\"Command greet  not found\"}\n"
            "{\"id\":3,\"error\":\"invalid args `name` for command `greet`: command greet missing required key name\"}\n"
            "{\"id\":4,\"ok\":\"0.2.0\"}\n"
            "{\"id\":5,\"ok\":null}\n");
}

// The level word must match exactly: "ERROR" and "warning" log at info,
// which a warn filter leaves out.
TEST(SornDriver, FrontendLogLinesFollowTheLevelWordAndTheFilter) {
  testing_::ProcessOptions options;
  options.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
  options.env = {{"SORN_LOG", "warn"}, {"XDG_DATA_HOME", testing_::make_temp_dir("sorn-driver-data-")}};
  std::string input;
  // Every line uses id 1. Each message holds its own level word, so standard error can be searched
  // for each level separately.
  for (const char* level : {"error", "ERROR", "warning", "info", "debug", "warn"})
    input += std::string("{\"id\":1,\"cmd\":\"log_from_frontend\",\"args\":{\"level\":\"") + level +
             "\",\"message\":\"from " + level + "\"}}\n";
  auto run = testing_::run_to_end(options, input, std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 0);
  // Under SORN_LOG=warn, only the exact words "error" and "warn" reach standard error.
  for (const char* shown : {"[Frontend] from error\n", "[Frontend] from warn\n"})
    EXPECT_NE(run->err.find(shown), std::string::npos) << shown << " in " << run->err;
  for (const char* hidden : {"from ERROR", "from warning", "from info", "from debug"})
    EXPECT_EQ(run->err.find(hidden), std::string::npos) << hidden;
  // The log lines also name the commands module that wrote them.
  EXPECT_NE(run->err.find("sorn_lib::presentation::commands"), std::string::npos) << run->err;
}
