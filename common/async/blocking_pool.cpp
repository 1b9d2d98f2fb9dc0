#include "common/async/blocking_pool.hpp"

namespace sorn::async {

asio::execution_context::id BlockingPool::id;

BlockingPool::BlockingPool(asio::execution_context& owner) : BlockingPool(owner, kDefaultThreads) {}

BlockingPool::BlockingPool(asio::execution_context& owner, unsigned threads)
    : asio::execution_context::service(owner), pool_(threads == 0 ? kDefaultThreads : threads) {}

void BlockingPool::stop() {
  pool_.stop();
  if (!running_in_this_thread()) pool_.join();
}

// The owning context is going away: its pending handlers are about to be
// destroyed, so no job may still be running and posting back to it.
void BlockingPool::shutdown() { stop(); }

}  // namespace sorn::async
