#pragma once
// The shared list of recent parse results, oldest first, behind an async
// reader-writer lock. The capture keeps at most kCaptureLimit of them; a
// strategy that holds the store may append without dropping anything.
#include "sorn/src/analyzer/strategy/parse_result.hpp"

#include "common/async/rw_lock.hpp"

#include <cstddef>
#include <deque>

namespace sorn_lib::analyzer::websocket {

class WsResultStore {
 public:
  static constexpr std::size_t kCaptureLimit = 100;
  using Results = std::deque<strategy::StrategyParseResult>;

  explicit WsResultStore(sorn::async::Executor ex) : results_(std::move(ex)) {}

  sorn::async::RwLock<Results>& results() { return results_; }

 private:
  sorn::async::RwLock<Results> results_;
};

}  // namespace sorn_lib::analyzer::websocket
