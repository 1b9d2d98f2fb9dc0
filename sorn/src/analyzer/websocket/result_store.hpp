#pragma once
// The shared list of recent parse results, oldest first, behind an async
// reader-writer lock. The capture keeps at most kCaptureLimit of them; a
// strategy that holds the store may append through results() without
// dropping anything.
#include "sorn/src/analyzer/strategy/parse_result.hpp"

#include "common/async/rw_lock.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <vector>

namespace sorn_lib::analyzer::websocket {

class WsResultStore {
 public:
  static constexpr std::size_t kCaptureLimit = 100;
  using Results = std::deque<strategy::StrategyParseResult>;

  explicit WsResultStore(sorn::async::Executor ex) : results_(std::move(ex)) {}

  sorn::async::RwLock<Results>& results() { return results_; }

  // Appends, then drops the oldest while more than `limit` are kept.
  boost::asio::awaitable<void> push_ws_result(strategy::StrategyParseResult result,
                                              std::size_t limit = kCaptureLimit);
  // A consistent copy, oldest first.
  boost::asio::awaitable<std::vector<strategy::StrategyParseResult>> snapshot();
  boost::asio::awaitable<void> clear();

 private:
  sorn::async::RwLock<Results> results_;
};

}  // namespace sorn_lib::analyzer::websocket
