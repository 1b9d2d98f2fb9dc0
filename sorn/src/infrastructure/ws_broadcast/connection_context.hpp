#pragma once
// What the listener and every connection handler of one listener run share:
// every client's outbox (the signal texts go straight into them), the bet
// request queue's sending end, the kept greeting texts, and the run the
// connections belong to (stopping it stops them).
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"
#include "sorn/src/infrastructure/ws_broadcast/kept_messages.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_fanout.hpp"

#include <cstdint>
#include <memory>

namespace sorn_lib::infrastructure::ws_broadcast {

struct ConnectionContext {
  std::shared_ptr<SignalFanout> signals;
  BetRequestSender bets;
  std::shared_ptr<const KeptMessages> kept;
  std::uint64_t run = 0;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
