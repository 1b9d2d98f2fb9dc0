#include "sorn/src/analyzer/websocket/result_store.hpp"

namespace sorn_lib::analyzer::websocket {

boost::asio::awaitable<void> WsResultStore::push_ws_result(strategy::StrategyParseResult result, std::size_t limit) {
  auto results = co_await results_.write();
  results->push_back(std::move(result));
  while (results->size() > limit) results->pop_front();
}

boost::asio::awaitable<std::vector<strategy::StrategyParseResult>> WsResultStore::snapshot() {
  auto results = co_await results_.read();
  co_return std::vector<strategy::StrategyParseResult>(results->begin(), results->end());
}

boost::asio::awaitable<void> WsResultStore::clear() {
  auto results = co_await results_.write();
  results->clear();
}

}  // namespace sorn_lib::analyzer::websocket
