/*
 * Reads, writes and renders the board's settings. parse_settings walks the document with a
 * RecordReader that keeps the first problem; load_settings wraps it so any failure gives defaults.
 * The three text forms all come from one ordered JSON object, so the keys keep their declared
 * order.
 */
#include "sorn_ruvu/src/app/app_settings.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "sorn_ruvu/src/app/file_replace.hpp"

#include <fmt/format.h>

#include <boost/json/object.hpp>

#include <cstdio>

namespace sorn_ruvu_lib::app {
namespace {

boost::json::value settings_value(const AppSettings& s) {
  // Inserted in declared order; written with the order kept.
  boost::json::object out;
  out["ws_port"] = s.ws_port;
  out["show_top_rooms"] = s.show_top_rooms;
  out["show_bottom_rooms"] = s.show_bottom_rooms;
  out["show_tie_pair_rooms"] = s.show_tie_pair_rooms;
  out["show_pattern_pick_rooms"] = s.show_pattern_pick_rooms;
  out["enable_pick_alarm"] = s.enable_pick_alarm;
  return out;
}

}  // namespace

sorn::Result<AppSettings> parse_settings(std::string_view text) {
  auto document = sorn::json::parse_document(text);
  if (!document.ok()) return std::move(document).take_error();

  sorn::json::RecordReader reader(*document, "struct AppSettings");
  AppSettings settings;
  // ws_port is first read as a full u64 so an out-of-range number can be reported instead of
  // wrapping; 70000, for instance, gives "invalid value: integer `70000`, expected u16", placed at
  // the end of the ws_port value.
  std::uint64_t port = reader.uint64("ws_port");
  // The failed() check keeps an earlier error, such as a missing or mistyped ws_port, from being
  // replaced.
  if (!reader.failed() && port > 0xFFFF) {
    const sorn::json::Node* node = document->find("ws_port");
    reader.fail(fmt::format("invalid value: integer `{}`, expected u16", port),
                node != nullptr ? node->end : sorn::json::Position{});
  }
  settings.ws_port = static_cast<std::uint16_t>(port);
  settings.show_top_rooms = reader.boolean("show_top_rooms");
  settings.show_bottom_rooms = reader.boolean("show_bottom_rooms");
  settings.show_tie_pair_rooms = reader.boolean("show_tie_pair_rooms");
  settings.show_pattern_pick_rooms = reader.boolean("show_pattern_pick_rooms");
  settings.enable_pick_alarm = reader.boolean("enable_pick_alarm");
  // A failure of any of the reads above surfaces here, once, after every key has been requested.
  if (auto done = reader.finish(); !done.ok()) return std::move(done).take_error();
  return settings;
}

AppSettings load_settings(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A missing or unopenable file means defaults, the same as an invalid one.
  if (file == nullptr) return AppSettings{};
  std::string text;
  char chunk[4096];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return AppSettings{};
  auto parsed = parse_settings(text);
  return parsed.ok() ? *parsed : AppSettings{};
}

sorn::Result<void> write_settings(const std::filesystem::path& path, const AppSettings& settings) {
  return replace_file(path, settings_file_text(settings));
}

std::string settings_file_text(const AppSettings& settings) {
  std::string text = sorn::json::to_pretty_text_in_order(settings_value(settings));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string settings_compact_text(const AppSettings& settings) {
  return sorn::json::to_text_in_order(settings_value(settings));
}

std::string settings_log_text(const AppSettings& s) {
  return fmt::format(
      "AppSettings {{ ws_port: {}, show_top_rooms: {}, show_bottom_rooms: {}, show_tie_pair_rooms: {}, "
      "show_pattern_pick_rooms: {}, enable_pick_alarm: {} }}",
      s.ws_port, s.show_top_rooms, s.show_bottom_rooms, s.show_tie_pair_rooms, s.show_pattern_pick_rooms,
      s.enable_pick_alarm);
}

std::string game_socket_url(const AppSettings& settings) {
  return fmt::format("ws://localhost:{}", settings.ws_port);
}

}  // namespace sorn_ruvu_lib::app
