#include "sorn_ruvu/src/app/application.hpp"

#include "common/log/log.hpp"
#include "common/shell/app_paths.hpp"
#include "sorn_ruvu/src/app/app_context.hpp"
#include "sorn_ruvu/src/app/board_commands.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"
#include "sorn_ruvu/src/net/http_client.hpp"

#include <cstdio>
#include <cstdlib>

namespace sorn_ruvu_lib::app {

Application::Application(sorn::async::Runtime& runtime, std::shared_ptr<sorn::shell::EventSink> events)
    : runtime_(runtime),
      events_(std::move(events)),
      state_(std::make_shared<BoardState>(relay_host_from_env(), sample_mode_from(std::getenv("SAMPLE")))) {
  if (state_->sample_mode) SORN_LOG_DEBUG(kLogTarget, "Sample mode enabled");
}

Application::~Application() {
  // Nothing the board started outlives the event loop: the transfer threads
  // (their transfers aborted by the exit sequence), the socket command
  // threads and readers are joined. The sockets are not closed first; they
  // go with the process.
  state_->transfers.stop();
  state_->game.stop();
  state_->follow.stop();
}

void Application::register_commands(sorn::shell::CommandRouter& router) { register_board_commands(router, state_); }

void Application::setup() {
  auto folder = sorn::shell::app_data_dir(kAppIdentifier);
  if (!folder) {
    std::fputs("Failed to resolve app data dir: neither XDG_DATA_HOME nor HOME gives an absolute folder\n", stderr);
    sorn::log::flush();
    std::exit(101);
  }
  std::filesystem::path settings_path = std::filesystem::path(*folder) / "settings.json";
  AppSettings settings = load_settings(settings_path);
  SORN_LOG_DEBUG(kLogTarget, "Settings loaded from {}: {}", settings_path.string(), settings_log_text(settings));
  if (!events_) SORN_LOG_WARN(kLogTarget, "Cannot find window.");
  state_->load(std::move(settings_path), settings, events_);
}

// Transfers still running end at once, so the end of the process does not
// wait out their time-outs.
void Application::exit_sequence() { net::abort_http_transfers(); }

std::unique_ptr<sorn::shell::Application> make_application(sorn::async::Runtime& runtime,
                                                           std::shared_ptr<sorn::shell::EventSink> events) {
  return std::make_unique<Application>(runtime, std::move(events));
}

}  // namespace sorn_ruvu_lib::app
