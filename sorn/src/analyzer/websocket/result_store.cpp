/*
 * Each method takes the store's lock through the fast path and holds the guard until its coroutine
 * ends.
 */
#include "sorn/src/analyzer/websocket/result_store.hpp"

#include "sorn/src/analyzer/websocket/lock_fast.hpp"

namespace sorn_lib::analyzer::websocket {

// With limit 0 the new result is dropped at once. A limit lower than the current size trims
// several old results in one call.
boost::asio::awaitable<void> WsResultStore::push_ws_result(strategy::StrategyParseResult result, std::size_t limit) {
  auto results = co_await write_fast(results_);
  results->push_back(std::move(result));
  while (results->size() > limit) results->pop_front();
}

boost::asio::awaitable<std::vector<strategy::StrategyParseResult>> WsResultStore::snapshot() {
  auto results = co_await read_fast(results_);
  co_return std::vector<strategy::StrategyParseResult>(results->begin(), results->end());
}

boost::asio::awaitable<void> WsResultStore::clear() {
  auto results = co_await write_fast(results_);
  results->clear();
}

}  // namespace sorn_lib::analyzer::websocket
