/*
 * Tests the logging front end. Filter directives decide per level and target whether a record is
 * enabled. Disabled records never format their arguments, and enabled ones reach the installed
 * sink with the caller's file and line. redact_session_ids masks session ids, and init_from_env
 * configures stderr output from SORN_LOG and SORN_LOG_STYLE. The fixture installs a capturing sink
 * before each test, then removes it and resets the filter after, so no state leaks between tests.
 */
#include "common/log/log.hpp"
#include "common/log/redact.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <vector>

namespace {

using sorn::log::Level;

// Copy of each record the sink receives, kept after the sink call returns.
struct Captured {
  Level level;
  std::string target;
  std::string message;
  std::string file;
  int line;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this, so the sink has to be replaced in TearDown before the fixture goes
    // away.
    sorn::log::set_sink([this](const sorn::log::Record& r) {
      records.push_back({r.level, std::string(r.target), std::string(r.message), r.file, r.line});
    });
  }
  void TearDown() override {
    sorn::log::set_sink(nullptr);
    // An empty filter restores the default, which the first cases show lets only error through.
    sorn::log::set_filter("");
  }
  std::vector<Captured> records;
};

// Targets match by module prefix, so sorn_lib::cdp covers sorn_lib::cdp::connection. Levels are
// read in any case, and off silences everything. The empty string and a list of only unreadable
// directives, such as a=b=c, both fall back to error only. "x=" acts like a bare target.
TEST_F(LogTest, FilterDirectives) {
  struct Case {
    const char* directives;
    Level level;
    const char* target;
    bool enabled;
  };
  const Case cases[] = {
      {"", Level::error, "sorn_lib::cdp", true},
      {"", Level::warn, "sorn_lib::cdp", false},
      {" , ", Level::warn, "x", false},
      {"info", Level::info, "anything", true},
      {"info", Level::debug, "anything", false},
      {"WARN", Level::warn, "x", true},
      {"off", Level::error, "x", false},
      {"sorn_lib::cdp=debug,warn", Level::debug, "sorn_lib::cdp::connection", true},
      {"sorn_lib::cdp=debug,warn", Level::trace, "sorn_lib::cdp::connection", false},
      {"sorn_lib::cdp=debug,warn", Level::info, "sorn_lib::evo", false},
      {"sorn_lib::cdp=debug,warn", Level::warn, "sorn_lib::evo", true},
      // The longest matching target wins, wherever it stands in the list.
      {"sorn_lib::cdp=error,sorn_lib=trace", Level::warn, "sorn_lib::cdp::event_loop", false},
      {"sorn_lib::cdp=error,sorn_lib=trace", Level::trace, "sorn_lib::evo", true},
      // With directives but no default, other targets log nothing.
      {"sorn_lib=trace", Level::error, "sorn_ruvu_lib::app", false},
      // A bare target enables everything under it.
      {"sorn_lib::cdp", Level::trace, "sorn_lib::cdp::connection", true},
      {"sorn_lib::cdp", Level::error, "sorn_lib::evo", false},
      // Unreadable directives are skipped; a later one for the same target replaces an earlier one.
      {"sorn_lib=loud,info", Level::info, "sorn_lib::evo", true},
      {"sorn_lib=loud,info", Level::debug, "sorn_lib::evo", false},
      {"a=b=c", Level::error, "a", true},
      {"x=info,x=error", Level::warn, "x", false},
      {"x=", Level::trace, "x::y", true},
  };
  for (const auto& c : cases) {
    sorn::log::set_filter(c.directives);
    EXPECT_EQ(sorn::log::enabled(c.level, c.target), c.enabled)
        << '"' << c.directives << "\" level " << static_cast<int>(c.level) << " target " << c.target;
  }
}

// Counts its own formatting, showing whether a log call evaluated its arguments.
struct Costly {
  int* formatted;
};

}  // namespace

template <>
struct fmt::formatter<Costly> : fmt::formatter<std::string_view> {
  // Writes the word costly and bumps the counter each time it is formatted.
  auto format(const Costly& costly, fmt::format_context& ctx) const {
    ++*costly.formatted;
    return fmt::formatter<std::string_view>::format("costly", ctx);
  }
};

namespace {

// The first call is dropped by level and the second because its target has no directive. Neither
// formats its argument. The enabled call formats once and records the caller's file and line.
TEST_F(LogTest, OnlyEnabledRecordsAreFormattedAndDelivered) {
  sorn::log::set_filter("sorn_lib::cdp=info");
  int formatted = 0;
  SORN_LOG_DEBUG("sorn_lib::cdp::connection", "[Connection] {}", Costly{&formatted});
  SORN_LOG_ERROR("sorn_lib::evo", "[Evo] {}", Costly{&formatted});
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(records.empty());

  // The expected line is the one holding the log call just below.
  const int line = __LINE__ + 1;
  SORN_LOG_INFO("sorn_lib::cdp::connection", "[Connection] Connected to {} {}", "ws://x", Costly{&formatted});
  EXPECT_EQ(formatted, 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::info);
  EXPECT_EQ(records[0].target, "sorn_lib::cdp::connection");
  EXPECT_EQ(records[0].message, "[Connection] Connected to ws://x costly");
  EXPECT_NE(records[0].file.find("log_test.cpp"), std::string::npos);
  EXPECT_EQ(records[0].line, line);
}

// Masks the value after any casing of jsessionid followed by '=', up to the next '&', '?', '#' or
// ';'. An empty value still becomes ***, while a name with no '=' is left alone.
TEST(LogRedaction, SessionIdsAreMaskedInAnyCase) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"wss://h/ws?JSESSIONID=abc&multiTable=true", "wss://h/ws?JSESSIONID=***&multiTable=true"},
      {"https://h/p;jsessionid=abc?x=1", "https://h/p;jsessionid=***?x=1"},
      {"a?JSessionId=1#frag JSESSIONID=2;b", "a?JSessionId=***#frag JSESSIONID=***;b"},
      {"https://h/p?JSESSIONID=", "https://h/p?JSESSIONID=***"},
      {"https://h/p?JSESSIONID", "https://h/p?JSESSIONID"},
      {"https://h/p?userId=7", "https://h/p?userId=7"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sorn::log::redact_session_ids(c.text), c.shown) << c.text;
}

// Plain style prints a bracketed UTC timestamp, the level padded to five characters, and the
// target before the message. Always style wraps ERROR in ANSI red. With both variables unset, the
// default filter again passes only errors. setenv changes the whole process, so the test unsets
// both variables at its end.
TEST(LogStderr, EnvLoggerLines) {
  ::setenv("SORN_LOG", "sorn_lib=info", 1);
  ::setenv("SORN_LOG_STYLE", "never", 1);
  sorn::log::init_from_env();
  ::testing::internal::CaptureStderr();
  SORN_LOG_WARN("sorn_lib::evo", "[Evo] plain {}", 1);
  SORN_LOG_DEBUG("sorn_lib::evo", "[Evo] hidden");
  // Called before the capture ends so the written lines are in it.
  sorn::log::flush();
  const std::string plain = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(plain, std::regex(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ WARN  sorn_lib::evo\] \[Evo\] plain 1\n)")))
      << plain;

  ::setenv("SORN_LOG_STYLE", "always", 1);
  sorn::log::init_from_env();
  ::testing::internal::CaptureStderr();
  SORN_LOG_ERROR("sorn_lib::evo", "[Evo] red");
  sorn::log::flush();
  const std::string coloured = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(coloured.find("\x1b[31mERROR\x1b[0m"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("[Evo] red\n"), std::string::npos);

  ::unsetenv("SORN_LOG");
  ::unsetenv("SORN_LOG_STYLE");
  sorn::log::init_from_env();
  EXPECT_TRUE(sorn::log::enabled(Level::error, "sorn_lib::evo"));
  EXPECT_FALSE(sorn::log::enabled(Level::warn, "sorn_lib::evo"));
}

}  // namespace
