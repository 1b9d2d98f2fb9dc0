// The board's log lines: layout, environment switches, and the sinks that
// start-up installs (monthly file under ./logs, console copy).
#include "board/scoped_env.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono;
using sorn::log::Level;
using sorn_ruvu_lib::app::format_log_line;

// 2026-05-08 05:03:27 UTC
const system_clock::time_point kMoment = sys_days{year{2026} / May / 8} + hours{5} + minutes{3} + seconds{27};

TEST(BoardLog, LineLayout) {
  struct Case {
    Level level;
    const char* file;
    int line;
    seconds offset;
    std::string expected;
  } cases[] = {
      {Level::warn, "a.cpp", 3, hours{9}, "[2026-05-08 14:03:27 +09:00] [WARN] Cannot find window.\n"},
      {Level::error, "a.cpp", 3, seconds{0}, "[2026-05-08 05:03:27 +00:00] [ERROR] Cannot find window.\n"},
      {Level::info, "a.cpp", 3, -hours{5}, "[2026-05-08 00:03:27 -05:00] [INFO] Cannot find window.\n"},
      {Level::debug, "a.cpp", 3, -(hours{5} + minutes{30}),
       "[2026-05-07 23:33:27 -05:30] [DEBUG] sorn_ruvu_lib: Cannot find window.\n"},
      {Level::trace, "src/app.cpp", 42, hours{9},
       "[2026-05-08 14:03:27 +09:00] [TRACE] sorn_ruvu_lib: [src/app.cpp:42] Cannot find window.\n"},
      {Level::trace, nullptr, 42, hours{9},
       "[2026-05-08 14:03:27 +09:00] [TRACE] sorn_ruvu_lib: [<unknown>] Cannot find window.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_log_line(c.level, "Cannot find window.", c.file, c.line, kMoment + milliseconds{640}, c.offset),
              c.expected);
  }
}

TEST(BoardLog, EnvironmentSwitches) {
  using sorn_ruvu_lib::app::console_enabled_from;
  using sorn_ruvu_lib::app::log_level_from;
  using sorn_ruvu_lib::app::sample_mode_from;
  struct LevelCase {
    const char* value;
    Level level;
  } levels[] = {{nullptr, Level::info}, {"", Level::info},      {"DEBUG", Level::debug}, {"Debug", Level::debug},
                {"trace", Level::trace}, {"ERROR", Level::error}, {"warn", Level::warn},   {"warning", Level::info},
                {"verbose", Level::info}, {"off", Level::info},    {" warn", Level::info},  {"warn ", Level::info}};
  for (const auto& c : levels) EXPECT_EQ(log_level_from(c.value), c.level) << (c.value ? c.value : "(unset)");

  EXPECT_TRUE(console_enabled_from(nullptr));
  EXPECT_TRUE(console_enabled_from("1"));
  EXPECT_TRUE(console_enabled_from("\xff"));  // not valid Unicode counts as unset
  for (const char* off : {"0", "true", "01", "1 ", ""}) EXPECT_FALSE(console_enabled_from(off)) << off;

  EXPECT_TRUE(sample_mode_from("1"));
  for (const char* off : {"true", "01", " 1", "", static_cast<const char*>(nullptr)})
    EXPECT_FALSE(sample_mode_from(off));
}

class BoardLogInstall : public ::testing::Test {
 protected:
  void TearDown() override {
    sorn::log::set_sink([](const sorn::log::Record&) {});
    sorn::log::set_filter("off");
  }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  board_test::TempDir dir;
};

TEST_F(BoardLogInstall, DefaultLevelWritesWarningsToFileAndConsole) {
  board_test::ScopedCwd cwd(dir.path());
  board_test::ScopedEnv level("LOG_LEVEL", nullptr);
  board_test::ScopedEnv console("LOG_CONSOLE", nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  sorn_ruvu_lib::app::init_board_logging();
  SORN_LOG_DEBUG(sorn_ruvu_lib::app::kLogTarget, "Sample mode enabled");
  SORN_LOG_WARN(sorn_ruvu_lib::app::kLogTarget, "Cannot find window.");
  SORN_LOG_ERROR(sorn_ruvu_lib::app::kLogTarget, "broken");
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();

  auto file = dir.path() / "logs" / sorn_ruvu_lib::app::log_file_name(system_clock::now());
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(file.filename().string().size(), std::string("zovk-202605.log").size());
  std::string logged = read(file);
  EXPECT_EQ(logged.find("Sample mode enabled"), std::string::npos);
  EXPECT_NE(logged.find("] [WARN] Cannot find window.\n"), std::string::npos);
  EXPECT_NE(logged.find("] [ERROR] broken\n"), std::string::npos);
  // Errors go to standard error, the rest to standard output.
  EXPECT_NE(out.find("[WARN] Cannot find window."), std::string::npos);
  EXPECT_EQ(out.find("broken"), std::string::npos);
  EXPECT_NE(err.find("[ERROR] broken"), std::string::npos);
}

TEST_F(BoardLogInstall, DebugLevelWithoutConsoleAppendsToTheMonthFile) {
  board_test::ScopedCwd cwd(dir.path());
  board_test::ScopedEnv level("LOG_LEVEL", "Debug");
  board_test::ScopedEnv console("LOG_CONSOLE", "0");
  auto file = dir.path() / "logs" / sorn_ruvu_lib::app::log_file_name(system_clock::now());
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "earlier run\n";
  std::filesystem::permissions(file, std::filesystem::perms(0644));

  testing::internal::CaptureStdout();
  sorn_ruvu_lib::app::init_board_logging();
  SORN_LOG_DEBUG(sorn_ruvu_lib::app::kLogTarget, "Sample mode enabled");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  std::string logged = read(file);
  EXPECT_EQ(logged.rfind("earlier run\n", 0), 0u);
  // A file made readable by others before is private from now on.
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(logged.find("] [DEBUG] sorn_ruvu_lib: Initialized logging successfully.\n"), std::string::npos);
  EXPECT_NE(logged.find("] [DEBUG] sorn_ruvu_lib: Sample mode enabled\n"), std::string::npos);
}

TEST_F(BoardLogInstall, FileIsPrivateAndNeverOpenedThroughALink) {
  board_test::ScopedCwd cwd(dir.path());
  board_test::ScopedEnv console("LOG_CONSOLE", "0");
  auto file = dir.path() / "logs" / sorn_ruvu_lib::app::log_file_name(system_clock::now());
  sorn_ruvu_lib::app::init_board_logging();
  SORN_LOG_WARN(sorn_ruvu_lib::app::kLogTarget, "Cannot find window.");
  struct stat info {};
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A link planted in the file's place: no file sink, the notice on stderr.
  auto victim = dir.path() / "victim.txt";
  std::ofstream(victim) << "untouched";
  std::filesystem::remove(file);
  std::filesystem::create_symlink(victim, file);
  testing::internal::CaptureStderr();
  sorn_ruvu_lib::app::init_board_logging();
  SORN_LOG_WARN(sorn_ruvu_lib::app::kLogTarget, "Cannot find window.");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("파일 로그 설정 실패: ", 0), 0u) << err;
  EXPECT_EQ(read(victim), "untouched");
}

TEST_F(BoardLogInstall, LogsFolderThatIsAFileSilencesEverySink) {
  board_test::ScopedCwd cwd(dir.path());
  board_test::ScopedEnv console("LOG_CONSOLE", "1");
  std::ofstream(dir.path() / "logs") << "";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  sorn_ruvu_lib::app::init_board_logging();
  SORN_LOG_WARN(sorn_ruvu_lib::app::kLogTarget, "Cannot find window.");
  SORN_LOG_ERROR(sorn_ruvu_lib::app::kLogTarget, "broken");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "logs"));
}

}  // namespace
