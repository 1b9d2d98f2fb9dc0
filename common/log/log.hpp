#pragma once
// Logging with named targets (module paths such as
// "sorn_lib::cdp::connection"). A record is formatted only when its level is
// enabled for its target, so switched-off levels cost one check.
//
//   SORN_LOG_INFO(kTarget, "[Connection] Connected to {}", url);
//
// The filter comes from a text in the env_logger form: "info", or
// "sorn_lib::cdp=debug,warn" (directives matched by target prefix, the
// longest match wins; a bare level is the default). Empty or unset: errors
// only. `sorn` reads it from SORN_LOG and colour from SORN_LOG_STYLE
// ("auto", "always", "never").
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace sorn::log {

enum class Level { off = 0, error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
  const char* file;
  int line;
};

using Sink = std::function<void(const Record&)>;

// Replaces the filter (thread-safe; meant for start-up and tests).
void set_filter(std::string_view directives);
bool enabled(Level level, std::string_view target);

// Replaces where records go. The default sink writes env_logger-style lines
// to standard error: "[2026-12-14T08:58:06Z INFO  target] message".
void set_sink(Sink sink);
void write(Level level, std::string_view target, std::string_view message, const char* file, int line);

// `sorn`'s set-up: filter from SORN_LOG, colour from SORN_LOG_STYLE, stderr.
void init_from_env();

// Flushes buffered output of the current sink.
void flush();

// Level from a word ("error", "WARN", ...), case-insensitive.
bool parse_level(std::string_view word, Level& level);

}  // namespace sorn::log

#define SORN_LOG_AT(level_, target_, ...)                                                  \
  do {                                                                                     \
    if (::sorn::log::enabled((level_), (target_)))                                         \
      ::sorn::log::write((level_), (target_), ::fmt::format(__VA_ARGS__), __FILE__, __LINE__); \
  } while (0)

#define SORN_LOG_ERROR(target, ...) SORN_LOG_AT(::sorn::log::Level::error, target, __VA_ARGS__)
#define SORN_LOG_WARN(target, ...) SORN_LOG_AT(::sorn::log::Level::warn, target, __VA_ARGS__)
#define SORN_LOG_INFO(target, ...) SORN_LOG_AT(::sorn::log::Level::info, target, __VA_ARGS__)
#define SORN_LOG_DEBUG(target, ...) SORN_LOG_AT(::sorn::log::Level::debug, target, __VA_ARGS__)
#define SORN_LOG_TRACE(target, ...) SORN_LOG_AT(::sorn::log::Level::trace, target, __VA_ARGS__)
