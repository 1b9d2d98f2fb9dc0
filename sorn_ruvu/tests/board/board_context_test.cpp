// The application context: its version must read as a semantic version, or
// the context thread fails (and the program ends with 101 before any window).
#include "common/shell/context_thread.hpp"
#include "sorn_ruvu/src/app/app_context.hpp"
#include "sorn_ruvu/src/app/semantic_version.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sorn_ruvu_lib::app;

TEST(SemanticVersion, ReadsTheGrammar) {
  auto plain = parse_semantic_version("0.3.0");
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(*plain, (SemanticVersion{0, 3, 0, "", ""}));
  auto full = parse_semantic_version("1.20.300-rc.1.x-y+build.007");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(*full, (SemanticVersion{1, 20, 300, "rc.1.x-y", "build.007"}));

  for (const char* bad : {"", "0.3", "0.3.0.1", "v0.3.0", "00.3.0", "0.03.0", "0.3.0-", "0.3.0-01", "0.3.0-a..b",
                          "0.3.0+", "0.3.0 ", "0.3.x", "-1.0.0", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad).ok()) << bad;
  }
  EXPECT_EQ(parse_semantic_version("0.3").error(), "unexpected end of input at 3");
  EXPECT_EQ(parse_semantic_version("0.3.x").error(), "unexpected character `x` at 4");
}

TEST(BoardContext, AFaultyVersionFailsTheContextThread) {
  auto built = sorn::shell::build_context_on_large_stack([] { return create_board_context({}); });
  ASSERT_TRUE(built.ok()) << built.error();
  EXPECT_EQ(built->version, "0.3.0");
  EXPECT_EQ(built->window.label, "main");

  auto faulty = sorn::shell::build_context_on_large_stack([] { return build_board_context("0.3", {}); });
  ASSERT_FALSE(faulty.ok());
  EXPECT_EQ(faulty.error(), "the version `0.3` is not a semantic version: unexpected end of input at 3");
}

}  // namespace
