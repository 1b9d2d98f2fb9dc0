#pragma once
// launch_chrome: find Chrome, start it with a DevTools port and the url as
// an app window, wait for its /json/version endpoint, connect a CdpManager,
// ask for target discovery, publish the process, port, manager and a new
// stop signal in AppState (in that order) and start the event loop.
// A launch that fails after Chrome was started ends Chrome's process group
// and leaves AppState as it was.
#include "sorn/src/app/app_state.hpp"

#include "common/core/result.hpp"
#include "common/shell/event_sink.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorn_lib::presentation::commands {

struct LaunchChromeResult {
  bool success = true;
  std::optional<std::uint16_t> cdp_port;
  std::string message;

  boost::json::value to_json() const;  // keys in declared order
};

struct DevToolsWait {
  int tries = 20;
  std::chrono::milliseconds pause{500};      // before each try, the first included
  std::chrono::milliseconds try_limit{2000};  // each GET is bounded
};

// Ready on a 2xx answer to GET /json/version; "CDP connection failed after
// launch" when every try failed.
boost::asio::awaitable<sorn::Result<void>> wait_for_devtools(std::uint16_t port, DevToolsWait wait = {});

// Where Chrome is found: chrome::find_chrome unless a test gives its own.
using ChromeFinder = std::function<std::optional<std::string>()>;

// "Chrome이 설치되어 있지 않습니다." when `find_chrome` finds nothing.
boost::asio::awaitable<sorn::Result<LaunchChromeResult>> launch_and_connect(
    std::shared_ptr<sorn::shell::EventSink> app, std::shared_ptr<app::AppState> state, std::string url,
    ChromeFinder find_chrome = {});

}  // namespace sorn_lib::presentation::commands
