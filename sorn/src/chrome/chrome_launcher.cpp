/*
 * Turns launch options into Chrome's command line and starts it. spawn_chrome picks the port
 * first, derives and prepares the profile folder, then spawns the program path followed by
 * chrome_arguments. Every failure is reported as a LaunchError.
 */
#include "sorn/src/chrome/chrome_launcher.hpp"

#include "sorn/src/chrome/port_choice.hpp"
#include "sorn/src/chrome/profile_dir.hpp"

namespace sorn_lib::chrome {

std::vector<std::string> chrome_arguments(const ChromeLaunchOptions& options, std::uint16_t port,
                                          const std::filesystem::path& user_data_dir) {
  // The debugging endpoint listens on loopback only, and these fixed flags always come first,
  // before the optional ones.
  std::vector<std::string> arguments{
      "--remote-debugging-address=127.0.0.1",
      "--remote-debugging-port=" + std::to_string(port),
      "--user-data-dir=" + user_data_dir.string(),
      "--no-first-run",
      "--disable-default-apps",
      "--no-default-browser-check",
  };
  if (options.disable_gpu) arguments.emplace_back("--disable-gpu");
  if (options.headless) arguments.emplace_back("--headless=new");
  // The page is always the last argument; in app mode it becomes --app=<url> instead, for example
  // "--app=x" for the url "x".
  arguments.push_back(options.app_mode ? "--app=" + options.url : options.url);
  return arguments;
}

sorn::Result<LaunchedChrome> spawn_chrome(const std::string& chrome_path, ChromeLaunchOptions options) {
  // Chosen before the profile, because the default profile folder is named from the port.
  const std::uint16_t port = choose_port(options.port);

  std::filesystem::path user_data_dir;
  if (options.user_data_dir) {
    user_data_dir = std::move(*options.user_data_dir);
  } else {
    auto fallback = default_profile_dir(port);
    if (!fallback) return LaunchError::spawn_failed(fallback.error());
    user_data_dir = std::move(*fallback);
  }
  // A preparation failure returns before any process is started.
  if (auto prepared = prepare_profile_dir(user_data_dir); !prepared) {
    return LaunchError::spawn_failed(prepared.error());
  }

  // The program path doubles as argv[0], and spawn runs that element.
  std::vector<std::string> argv{chrome_path};
  for (auto& argument : chrome_arguments(options, port, user_data_dir)) argv.push_back(std::move(argument));
  auto process = ChromeProcess::spawn(argv);
  if (!process) return LaunchError::spawn_failed(process.error());
  return LaunchedChrome{std::move(*process), std::move(user_data_dir), port};
}

}  // namespace sorn_lib::chrome
