#pragma once
// BoardState: the board's shared state, made with the application and filled
// in by its setup (settings, game socket URL, window) before the first
// command. Each shared member has its own mutex and no code holds two of
// them, except a socket reader that takes the window's lock inside its
// running flag's lock to emit its closing notice.
#include "sorn_ruvu/src/app/app_settings.hpp"
#include "sorn_ruvu/src/app/password_store.hpp"
#include "sorn_ruvu/src/net/socket_link.hpp"
#include "sorn_ruvu/src/net/work_threads.hpp"
#include "sorn_ruvu/src/pattern_step/pattern_engine.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sorn_ruvu_lib::app {

// Transfers at once; later ones wait for one of these threads.
inline constexpr std::size_t kTransferThreads = 4;

template <class T>
struct Locked {
  std::mutex mutex;
  T value;
};

struct BoardState {
  // `relay_host`: host[:port] of the follow relay; empty when not configured.
  // Takes the pattern service password out of the environment.
  BoardState(std::string relay_host, bool sample_mode);

  // The setup's part: the loaded settings, the URL built from them, and the
  // window (null when there is none). Runs before any command.
  void load(std::filesystem::path settings_file, AppSettings loaded, std::shared_ptr<sorn::shell::EventSink> sink);

  std::filesystem::path settings_path;  // fixed once loaded
  std::filesystem::path pattern_service_path;  // beside settings_path
  const std::shared_ptr<PasswordStore> passwords = std::make_shared<PasswordStore>();
  const std::optional<std::string> environment_password;  // SORN_RUVU_PATTERN_PASS, taken at start
  const std::shared_ptr<net::WindowSlot> window = std::make_shared<net::WindowSlot>();
  net::SocketLink game{net::kGameSocketTexts, window};  // ws_socket + ws_running
  Locked<std::string> ws_url;
  net::SocketLink follow{net::kFollowSocketTexts, window};  // follow_socket + follow_running
  const std::optional<std::string> follow_url;  // "wss://{relay}/ws/quorl"
  const std::shared_ptr<pattern_step::PatternEngine> engine = std::make_shared<pattern_step::PatternEngine>();
  // The HTTP transfers and the pattern fetch, up to 30 s each against a
  // stalled server: a few threads of their own, so no other command's work
  // waits behind them. Their calls must not keep the BoardState alive (its
  // last release would then join the thread it runs on).
  net::WorkThreads transfers{kTransferThreads};
  Locked<AppSettings> settings;
  const bool sample_mode;
};

// The relay's address from its setting (SORN_RUVU_RELAY_HOST); empty when unset.
std::string relay_host_from_env();

}  // namespace sorn_ruvu_lib::app
