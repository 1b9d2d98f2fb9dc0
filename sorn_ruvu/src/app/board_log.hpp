#pragma once
// The board's log output: one line layout shared by the monthly file
// "logs/zovk-%Y%m.log" and the console copy (errors to stderr, the rest to
// stdout). Every statement of the program logs under one component tag.
//
//   [2026-05-08 14:03:27 +09:00] [WARN] Cannot find window.
//   [2026-05-08 14:03:27 +09:00] [DEBUG] sorn_ruvu_lib: Sample mode enabled
//   [2026-05-08 14:03:27 +09:00] [TRACE] sorn_ruvu_lib: [main.cpp:12] ...
#include "common/log/log.hpp"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::app {

// Target of every board statement; also the tag written on debug/trace lines.
inline constexpr std::string_view kLogTarget = "sorn_ruvu_lib";

// Environment switches, read once at start. `value` is the variable's bytes
// or nullptr when unset.
sorn::log::Level log_level_from(const char* value);  // LOG_LEVEL, default info
bool console_enabled_from(const char* value);         // LOG_CONSOLE: unset or exactly "1"
bool sample_mode_from(const char* value);             // SAMPLE: exactly "1"

// "zovk-YYYYMM.log" for the local date of `now`.
std::string log_file_name(std::chrono::system_clock::time_point now);

// One finished line, line feed included. `utc_offset` is fixed at start.
std::string format_log_line(sorn::log::Level level, std::string_view message, const char* file,
                            int line, std::chrono::system_clock::time_point now,
                            std::chrono::seconds utc_offset);

// The machine's local offset from UTC at `now`.
std::chrono::seconds local_utc_offset(std::chrono::system_clock::time_point now);

// Installs the board's sinks and filter from LOG_LEVEL / LOG_CONSOLE, with the
// log folder relative to the working directory. Never fails: problems are
// reported as the start-up rules say and the program goes on. The console
// copy writes its lines below error to `console_out` (the driver, whose
// standard output carries its protocol, gives stderr).
void init_board_logging(std::FILE* console_out = stdout);

}  // namespace sorn_ruvu_lib::app
