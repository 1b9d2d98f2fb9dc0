// The headless driver of `sorn_ruvu`: SAMPLE is read once at start, and only
// the exact text "1" turns sample mode on.
#include "common/shell/testing/child_process.hpp"

#include <gtest/gtest.h>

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
