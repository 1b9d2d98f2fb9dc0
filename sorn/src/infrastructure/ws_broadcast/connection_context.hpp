#pragma once
// What the listener and every connection handler of one server share: the
// signal queue, the bet request queue's sending end, the kept greeting texts
// and the stop signal (true, or its sender gone, means stop).
#include "common/async/watch.hpp"
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"
#include "sorn/src/infrastructure/ws_broadcast/kept_messages.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <memory>

namespace sorn_lib::infrastructure::ws_broadcast {

struct ConnectionContext {
  std::shared_ptr<SignalQueue> signals;
  BetRequestSender bets;
  std::shared_ptr<const KeptMessages> kept;
  sorn::async::WatchReceiver<bool> stop;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
