#pragma once
// A launch's event loop ended without a stop: the browser's socket closed,
// or the reading side or the loop failed. The connection is gone either
// way, so what close_chrome would clear of it is cleared at once, without
// Browser.close: the manager (the status turns disconnected), the stop
// sender, the page sockets and targets. Chrome's process is judged only by
// its reaper, waited for up to `exit_wait`: once it has exited, the process
// and the port are cleared too (one warn line); a Chrome that still runs is
// left to close_chrome (one error line), never killed here. Nothing is
// touched when a later launch already replaced `lost` in the slot.
#include "sorn/src/app/app_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

namespace sorn_lib::app {

inline constexpr std::chrono::milliseconds kBrowserExitWait{5'000};

boost::asio::awaitable<void> forget_lost_connection(std::shared_ptr<AppState> state, cdp::CdpManager lost,
                                                    std::chrono::milliseconds exit_wait = kBrowserExitWait);

}  // namespace sorn_lib::app
