// AppSettings: strict reading, the exact file bytes, and loading that falls
// back to all six defaults.
#include "board/scoped_env.hpp"
#include "sorn_ruvu/src/app/app_settings.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

using namespace sorn_ruvu_lib::app;

// These are the exact bytes settings_file_text must produce for defaults: two-space indent, one
// key per line in a fixed order, and no trailing line feed.
constexpr const char* kDefaultsFile =
    "{\n"
    "  \"ws_port\": 9001,\n"
    "  \"show_top_rooms\": true,\n"
    "  \"show_bottom_rooms\": true,\n"
    "  \"show_tie_pair_rooms\": true,\n"
    "  \"show_pattern_pick_rooms\": true,\n"
    "  \"enable_pick_alarm\": true\n"
    "}";

// Builds a compact text with all six keys true and the port replaced by raw JSON text. Cases can
// then vary just the port token, such as "70000" or "\"9001\"".
std::string valid_with(std::string_view port_text) {
  return "{\"ws_port\":" + std::string(port_text) +
         ",\"show_top_rooms\":true,\"show_bottom_rooms\":true,\"show_tie_pair_rooms\":true,"
         "\"show_pattern_pick_rooms\":true,\"enable_pick_alarm\":true}";
}

// The file is read in binary so comparisons are byte for byte.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AppSettings, WrittenForms) {
  AppSettings defaults;
  EXPECT_EQ(settings_file_text(defaults), kDefaultsFile);
  EXPECT_EQ(settings_compact_text(defaults),
            R"({"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
            R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})");
  EXPECT_EQ(settings_log_text(defaults),
            "AppSettings { ws_port: 9001, show_top_rooms: true, show_bottom_rooms: true, show_tie_pair_rooms: true, "
            "show_pattern_pick_rooms: true, enable_pick_alarm: true }");
  // The port is placed into the URL as given, with no path.
  EXPECT_EQ(game_socket_url(AppSettings{0}), "ws://localhost:0");
}

TEST(AppSettings, ReadsValidTextsInAnyKeyOrder) {
  // This shows that surrounding whitespace, keys in any order and unknown keys with nested values
  // are all accepted. 65535 is taken as a valid port.
  auto reordered = parse_settings(
      " {\"enable_pick_alarm\":false,\"show_pattern_pick_rooms\":true,\"show_tie_pair_rooms\":false,"
      "\"extra\":{\"deep\":[1,2]},\"show_bottom_rooms\":true,\"show_top_rooms\":false,\"ws_port\":65535}\n\n\t ");
  ASSERT_TRUE(reordered.ok()) << reordered.error();
  // Aggregate order is ws_port, show_top_rooms, show_bottom_rooms, show_tie_pair_rooms,
  // show_pattern_pick_rooms, enable_pick_alarm, matching the text's values.
  EXPECT_EQ(*reordered, (AppSettings{65535, false, true, false, true, false}));
  auto zero = parse_settings(valid_with("0"));
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(zero->ws_port, 0);
}

TEST(AppSettings, RejectsTextsThatBreakTheReadingRules) {
  const std::string missing = R"({"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,)"
                              R"("show_tie_pair_rooms":true,"show_pattern_pick_rooms":true})";
  // Drops the final '}' of a valid text and appends a second ws_port, so the duplicate comes after
  // all six keys.
  const std::string repeated = valid_with("9001").substr(0, valid_with("9001").size() - 1) + ",\"ws_port\":9100}";
  // Rejected here: ports outside 0..65535, non-integer number forms, a quoted port, a leading BOM,
  // trailing text or a second document, non-boolean flags, a non-object, and empty input.
  std::string cases[] = {
      missing,
      repeated,
      valid_with("70000"),
      valid_with("-1"),
      valid_with("9001.5"),
      valid_with("9001e0"),
      valid_with("\"9001\""),
      "\xEF\xBB\xBF" + valid_with("9001"),
      valid_with("9001") + ",",
      valid_with("9001") + valid_with("9001"),
      R"({"ws_port":9001,"show_top_rooms":1,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
      R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})",
      R"({"ws_port":9001,"show_top_rooms":null,"show_bottom_rooms":true,"show_tie_pair_rooms":true,)"
      R"("show_pattern_pick_rooms":true,"enable_pick_alarm":true})",
      "[]",
      "",
  };
  for (const auto& text : cases) {
    auto parsed = parse_settings(text);
    EXPECT_FALSE(parsed.ok()) << text;
  }
  auto missing_error = parse_settings(missing);
  ASSERT_FALSE(missing_error.ok());
  EXPECT_NE(missing_error.error().find("missing field `enable_pick_alarm`"), std::string::npos) << missing_error.error();
  EXPECT_NE(missing_error.error().find(" at line 1 column"), std::string::npos) << missing_error.error();
  auto duplicate_error = parse_settings(repeated);
  ASSERT_FALSE(duplicate_error.ok());
  EXPECT_NE(duplicate_error.error().find("duplicate field `ws_port`"), std::string::npos) << duplicate_error.error();
}

TEST(AppSettings, LoadFallsBackToAllDefaultsAndLeavesTheFileAlone) {
  board_test::TempDir dir;
  auto path = dir.path() / "settings.json";
  // A missing file gives defaults, and loading does not create the file.
  EXPECT_EQ(load_settings(path), AppSettings{});
  EXPECT_FALSE(std::filesystem::exists(path));

  // One bad value spoils the whole file: none of its other values is used.
  std::string broken = R"({"ws_port":70000,"show_top_rooms":false,"show_bottom_rooms":false,)"
                       R"("show_tie_pair_rooms":false,"show_pattern_pick_rooms":false,"enable_pick_alarm":false})";
  std::ofstream(path, std::ios::binary) << broken;
  EXPECT_EQ(load_settings(path), AppSettings{});
  // Loading a rejected file does not rewrite it.
  EXPECT_EQ(read(path), broken);

  // An invalid UTF-8 byte inside an ignored key's value still rejects the whole file.
  std::ofstream(path, std::ios::binary) << "{\"ws_port\":9001,\"x\":\"\xff\"}";
  EXPECT_EQ(load_settings(path), AppSettings{});

  // A file cut in half, and a folder where the file should be.
  const AppSettings saved{9100, false, false, false, false, false};
  const std::string whole = settings_file_text(saved);
  // trunc replaces the earlier contents, so the file holds exactly the first half of a valid text.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(load_settings(path), AppSettings{});
  std::filesystem::remove(path);
  // A directory at the settings path also loads as defaults.
  std::filesystem::create_directory(path);
  EXPECT_EQ(load_settings(path), AppSettings{});
}

TEST(AppSettings, WriteThenLoadRoundTripsAndReplacesTheWholeFile) {
  board_test::TempDir dir;
  auto path = dir.path() / "nested" / "folder" / "settings.json";
  AppSettings saved{9100, false, true, true, false, true};
  // The first write must create the missing nested folders. The second write replaces that file.
  ASSERT_TRUE(write_settings(path, AppSettings{}).ok());
  ASSERT_TRUE(write_settings(path, saved).ok());
  EXPECT_EQ(load_settings(path), saved);
  EXPECT_EQ(read(path), settings_file_text(saved));
  // The saved file ends at the closing brace, with no trailing line feed.
  EXPECT_EQ(read(path).back(), '}');
  // Only the settings file is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

// The disk fills up mid-save (a file size limit stands in for it): the save
// fails with the system's text and the old file stays whole.
TEST(AppSettings, ASaveThatCannotBeWrittenLeavesTheOldFileWhole) {
  board_test::TempDir dir;
  auto path = dir.path() / "settings.json";
  const AppSettings old{9100, false, true, true, false, true};
  ASSERT_TRUE(write_settings(path, old).ok());

  // The current limit is saved so it can be restored right after the write. The restore comes
  // before the assertions, so a failing ASSERT cannot leave the limit lowered.
  struct rlimit saved_limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // With SIGXFSZ ignored, going over the size limit makes the write fail with EFBIG instead of
  // ending the process.
  auto* saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = saved_limit;
  // Only the soft limit is lowered, to 16 bytes, which is less than a settings file.
  tiny.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  auto written = write_settings(path, AppSettings{});
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  ASSERT_FALSE(written.ok());
  // The error text is exactly the system's message for EFBIG.
  EXPECT_EQ(written.error(), std::make_error_code(std::errc::file_too_large).message());
  EXPECT_EQ(read(path), settings_file_text(old));
  EXPECT_EQ(load_settings(path), old);
  // One entry in the folder means no partly written temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AppSettings, WriteFailureGivesTheSystemText) {
  board_test::TempDir dir;
  auto path = dir.path() / "settings.json";
  std::filesystem::create_directory(path);
  // A directory at the target path fails with the system's is-a-directory text and leaves nothing
  // else in the folder.
  auto written = write_settings(path, AppSettings{});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), std::make_error_code(std::errc::is_a_directory).message());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  std::ofstream(dir.path() / "file") << "";
  // Here the parent is a regular file; only a non-empty error is required.
  auto under_file = write_settings(dir.path() / "file" / "settings.json", AppSettings{});
  ASSERT_FALSE(under_file.ok());
  EXPECT_FALSE(under_file.error().empty());
}

}  // namespace
