#pragma once
// The threads that run calls which block or wait long (SQLite, waiting for a
// process, starting Chrome, file IO), kept apart from the thread that runs
// the context's tasks. One pool per execution context, held as an Asio
// service of it: offload() finds it through the awaiting task's executor.
// The Runtime makes its own with the size it was given; any other context
// (a test's io_context, Asio's system context) gets one of kDefaultThreads
// on first use.
//
// Jobs must carry everything they touch (no references into a task's state
// beyond what the awaiting task keeps alive) and must end by themselves:
// stop() and the context's shutdown wait for the jobs that are running.
#include <boost/asio/execution_context.hpp>
#include <boost/asio/thread_pool.hpp>

namespace sorn::async {

namespace asio = boost::asio;

class BlockingPool : public asio::execution_context::service {
 public:
  static constexpr unsigned kDefaultThreads = 2;
  static asio::execution_context::id id;

  explicit BlockingPool(asio::execution_context& owner);
  BlockingPool(asio::execution_context& owner, unsigned threads);  // 0 -> kDefaultThreads

  asio::thread_pool::executor_type executor() { return pool_.get_executor(); }
  bool running_in_this_thread() { return pool_.get_executor().running_in_this_thread(); }

  // Jobs not yet started are dropped; running ones are waited for, unless
  // called from a pool thread (that thread cannot join itself: the
  // destructor does it). Safe to call more than once.
  void stop();

 private:
  void shutdown() override;

  asio::thread_pool pool_;
};

}  // namespace sorn::async
