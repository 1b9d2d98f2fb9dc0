#pragma once
// Taking the CdpManager out of AppState when the browser's run ends (close
// and exit). Readers hold the slot across their DevTools replies, which may
// never come; so when the write lock is not had within `limit`, Chrome's
// process group is ended and `held` (a copy of the manager seen before) is
// aborted: every waiting request then fails with "Connection closed" and
// releases the slot.
#include "sorn/src/app/app_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>

namespace sorn_lib::app {

inline constexpr std::chrono::milliseconds kCdpSlotWait{2000};

boost::asio::awaitable<std::optional<cdp::CdpManager>> take_cdp_manager(AppState& state,
                                                                        std::optional<cdp::CdpManager> held,
                                                                        std::chrono::milliseconds limit = kCdpSlotWait);

}  // namespace sorn_lib::app
