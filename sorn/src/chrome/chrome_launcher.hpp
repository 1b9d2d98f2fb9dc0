#pragma once
// Starting Chrome with remote debugging on 127.0.0.1: port choice, profile
// folder, the argument list in its fixed order, and the process start.
// Blocking; callable from any thread. Nothing here logs.
#include "common/core/result.hpp"
#include "sorn/src/chrome/chrome_process.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorn_lib::chrome {

struct ChromeLaunchOptions {
  std::string url;                                     // the page Chrome opens at start
  std::optional<std::uint16_t> port;                   // absent: choose_port picks one
  std::optional<std::filesystem::path> user_data_dir;  // absent: default_profile_dir(port)
  bool headless = false;
  bool disable_gpu = false;
  bool app_mode = false;  // open `url` as an application window
};

struct LaunchedChrome {
  ChromeProcess process;
  std::filesystem::path user_data_dir;
  std::uint16_t port = 0;
};

// The launcher's error texts.
struct LaunchError {
  static sorn::Error spawn_failed(const std::string& detail) {
    return sorn::fail("Failed to spawn Chrome: " + detail);
  }
  static sorn::Error cdp_connection_failed() { return sorn::fail("CDP connection failed after launch"); }
};

// The arguments after the program path, in the order Chrome is given them.
std::vector<std::string> chrome_arguments(const ChromeLaunchOptions& options, std::uint16_t port,
                                          const std::filesystem::path& user_data_dir);

// Chooses the port, prepares the profile folder and starts `chrome_path`.
// Errors: LaunchError::spawn_failed with "Failed to create profile dir: {}"
// (nothing started) or the operating system's text of the start.
sorn::Result<LaunchedChrome> spawn_chrome(const std::string& chrome_path, ChromeLaunchOptions options);

}  // namespace sorn_lib::chrome
