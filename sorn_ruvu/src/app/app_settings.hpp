#pragma once
// AppSettings: the board's user settings and their three written forms
// (settings.json, the compact command reply, the log rendering). Reading is
// strict: all six keys exactly once, ws_port an integer 0..65535, switches
// true/false; other members are skipped.
#include "common/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::app {

struct AppSettings {
  std::uint16_t ws_port = 9001;
  bool show_top_rooms = true;
  bool show_bottom_rooms = true;
  bool show_tie_pair_rooms = true;
  bool show_pattern_pick_rooms = true;
  bool enable_pick_alarm = true;

  bool operator==(const AppSettings&) const = default;
};

// The reader's description of the first problem, with line and column.
sorn::Result<AppSettings> parse_settings(std::string_view text);

// The file's settings, or all defaults when it is missing, unreadable or invalid.
AppSettings load_settings(const std::filesystem::path& path);

// Writes the file form through a temporary file in the same folder and a
// rename, so a crash never leaves a truncated file. Errors are the system's
// description, without prefix.
sorn::Result<void> write_settings(const std::filesystem::path& path, const AppSettings& settings);

std::string settings_file_text(const AppSettings& settings);     // two-space indent, no final line feed
std::string settings_compact_text(const AppSettings& settings);  // get_settings reply
std::string settings_log_text(const AppSettings& settings);      // "AppSettings { ws_port: 9001, ... }"

// "ws://localhost:{ws_port}"
std::string game_socket_url(const AppSettings& settings);

}  // namespace sorn_ruvu_lib::app
