#pragma once
// The browser went away by itself (crashed, killed, closed by its user): its
// event queue closed with no stop signal. What close_chrome would clear is
// cleared here too, without Browser.close (the socket is gone): the manager,
// the stop sender, the page sockets and targets, the port; Chrome's process
// group is ended and reaped. One warning line tells it. Nothing is touched
// when a later launch already replaced `lost` in the slot.
#include "sorn/src/app/app_state.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>

namespace sorn_lib::app {

boost::asio::awaitable<void> forget_lost_browser(std::shared_ptr<AppState> state, cdp::CdpManager lost);

}  // namespace sorn_lib::app
