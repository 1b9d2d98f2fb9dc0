/*
 * Sets up the board's shared state in two steps: the constructor takes what the environment gives
 * plus a game URL built from default settings, and load later fills in the settings-dependent
 * members, taking each member's mutex in turn and never two at once.
 */
#include "sorn_ruvu/src/app/board_state.hpp"

#include "sorn_ruvu/src/app/pattern_service.hpp"

#include <cstdlib>

namespace sorn_ruvu_lib::app {
namespace {

std::optional<std::string> relay_url(const std::string& host) {
  if (host.empty()) return std::nullopt;
  return "wss://" + host + "/ws/quorl";
}

}  // namespace

BoardState::BoardState(std::string relay_host, bool sample)
    : environment_password(take_password_from_environment()),
      ws_url{{}, game_socket_url(AppSettings{})},
      follow_url(relay_url(relay_host)),
      sample_mode(sample) {}

void BoardState::load(std::filesystem::path settings_file, AppSettings loaded,
                      std::shared_ptr<sorn::shell::EventSink> sink) {
  settings_path = std::move(settings_file);
  // A bare settings file name has an empty parent, so the pattern service file then lands in the
  // working directory.
  pattern_service_path = settings_path.parent_path() / "pattern_service.json";
  {
    std::lock_guard lock(ws_url.mutex);
    ws_url.value = game_socket_url(loaded);
  }
  {
    std::lock_guard lock(settings.mutex);
    settings.value = loaded;
  }
  std::lock_guard lock(window->mutex);
  window->sink = std::move(sink);
}

std::string relay_host_from_env() {
  const char* value = std::getenv("SORN_RUVU_RELAY_HOST");
  return value != nullptr ? value : "";
}

}  // namespace sorn_ruvu_lib::app
