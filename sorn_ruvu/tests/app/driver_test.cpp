// The headless driver of `sorn_ruvu`: SAMPLE is read once at start, and only
// the exact text "1" turns sample mode on.
#include "common/shell/testing/child_process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_ = sorn::shell::testing;

TEST(SornRuvuDriver, SampleModeFollowsTheEnvironmentSwitch) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "false"}, {"1", "true"}, {"true", "false"}, {"01", "false"}, {"", "false"}};
  for (const auto& [sample, expected] : cases) {
    testing_::ProcessOptions options;
    options.argv = {SORN_BINARY_DIR "/tools/sorn_ruvu-driver/sorn_ruvu-driver"};
    options.cwd = testing_::make_temp_dir("sorn-ruvu-driver-");
    options.env = {{"SAMPLE", sample}, {"XDG_DATA_HOME", options.cwd}};
    auto run = testing_::run_to_end(options, "{\"id\":7,\"cmd\":\"is_sample_mode\"}\n", std::chrono::seconds(60));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->exit_code, 0) << run->err;
    EXPECT_EQ(run->out, std::string("{\"id\":7,\"ok\":") + expected + "}\n") << sample.value_or("<unset>");
  }
}

// The driver runs the program's start-up, logging included: the monthly file
// in logs/ of the working directory, the console copy on standard error
// (standard output carries only the driver's lines).
TEST(SornRuvuDriver, LogsLikeTheProgram) {
  testing_::ProcessOptions options;
  options.argv = {SORN_BINARY_DIR "/tools/sorn_ruvu-driver/sorn_ruvu-driver"};
  options.cwd = testing_::make_temp_dir("sorn-ruvu-driver-");
  options.env = {{"XDG_DATA_HOME", options.cwd}, {"LOG_LEVEL", "debug"}, {"LOG_CONSOLE", std::nullopt}};
  auto run = testing_::run_to_end(options, "{\"id\":1,\"cmd\":\"is_sample_mode\"}\n", std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->err;
  EXPECT_EQ(run->out, "{\"id\":1,\"ok\":false}\n");
  EXPECT_NE(run->err.find("Initialized logging successfully."), std::string::npos) << run->err;

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(options.cwd) / "logs"))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("zovk-")) << files[0];
  std::stringstream text;
  text << std::ifstream(files[0]).rdbuf();
  EXPECT_NE(text.str().find("Initialized logging successfully."), std::string::npos) << text.str();
}
