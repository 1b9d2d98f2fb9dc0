// The threads the board's socket commands and transfers run on: results come
// back to the awaiting task, and a throwing call fails instead of ending the
// process.
#include "common/async/runtime.hpp"
#include "sorn_ruvu/src/net/work_threads.hpp"

#include <boost/asio/this_coro.hpp>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sorn_ruvu_lib::net::WorkThreads;

TEST(WorkThreads, AThrowingCallFailsWithItsTextAndTheNextCallsStillRun) {
  sorn::async::Runtime runtime{1};
  WorkThreads thread(1);
  std::vector<std::string> outcomes;
  auto calls = [&]() -> boost::asio::awaitable<void> {
    auto executor = co_await boost::asio::this_coro::executor;
    auto throws = []() -> sorn::Result<std::string> { throw std::runtime_error("Resource temporarily unavailable"); };
    auto thrown = co_await thread.run(executor, std::move(throws));
    outcomes.push_back(thrown.ok() ? "ok" : "failed: " + thrown.error());
    auto out_of_memory = []() -> int { throw std::bad_alloc(); };
    auto no_memory = co_await thread.run(executor, std::move(out_of_memory));
    outcomes.push_back(no_memory.ok() ? "ok" : "failed: " + no_memory.error());
    auto plain = [] { return std::string("sent"); };
    auto answered = co_await thread.run(executor, std::move(plain));
    outcomes.push_back(answered.ok() ? *answered : "failed: " + answered.error());
  };
  runtime.block_on(calls());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"failed: Resource temporarily unavailable",
                                                "failed: std::bad_alloc", "sent"}));
}

}  // namespace
