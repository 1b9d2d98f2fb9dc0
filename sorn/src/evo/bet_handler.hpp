#pragma once
// BetHandler: turns one bet request of a signal client (the `data` of its
// "bet" frame) into the game page's own messages, sent one after the other
// through the page's game socket, and answers it with exactly one
// "bet_result" text. It keeps the running chip totals of each table's game;
// a request changes them only once the page accepted its bet or undo
// request. Requests are handled strictly one at a time by one task.
#include "sorn/src/evo/bet_page.hpp"
#include "sorn/src/evo/cumulative_chips.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <string>

namespace sorn_lib::evo {

// The page socket filter the bet messages go through.
inline constexpr std::string_view kBetSocketFilter = "multitable";

class BetHandler {
 public:
  explicit BetHandler(std::shared_ptr<BetPage> page);

  // The bet_result text for the request; never fails otherwise.
  boost::asio::awaitable<std::string> handle(const boost::json::value& request);

  const CumulativeChips& chips() const { return chips_; }

 private:
  std::shared_ptr<BetPage> page_;
  CumulativeChips chips_;
};

// Logs "[Evo] Bet failed: {}" at warning level and answers the failure.
std::string report_bet_failure(std::string_view table_id, std::string_view game_id, std::string_view error);

}  // namespace sorn_lib::evo
