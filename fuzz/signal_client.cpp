// A client frame on the signal server: read as a message or a bet request,
// or ignored; a bet's data is read leniently and never fails.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ws = sorn_lib::infrastructure::ws_broadcast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = ws::read_client_message(text);
  if (!message) return 0;
  const ws::BetData bet = ws::read_bet_data(message->data);
  // The answers a bet request can get are built from its texts.
  (void)ws::bet_result_message(bet.table_id, bet.game_id, false, bet.action);
  (void)ws::bet_rejected_message(bet.game_id, bet.game_no);
  return 0;
}
