#pragma once
// Shared set-up of the DevTools client tests: a runtime, a fake endpoint,
// short time limits, and helpers to run or start coroutines from the test thread.
#include "common/async/runtime.hpp"
#include "fixtures/fake_devtools.hpp"
#include "sorn/src/cdp/connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace sorn_lib::cdp::testing {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Long enough for any loaded machine; a hang is bounded by these.
inline constexpr auto kWait = 10s;

inline ConnectionOptions short_options() {
  ConnectionOptions options;
  options.reply_timeout = 10s;
  options.http_timeout = 5s;
  options.handshake_timeout = 5s;
  return options;
}

class DevToolsTest : public ::testing::Test {
 protected:
  template <class T>
  T run(asio::awaitable<T> task) {
    return runtime.block_on(std::move(task));
  }

  // Starts `task` on the runtime; the future carries its result.
  template <class T>
  std::future<T> start(asio::awaitable<T> task) {
    return runtime.start(std::move(task));
  }

  template <class T>
  static T get(std::future<T>& future) {
    if (future.wait_for(kWait) != std::future_status::ready) throw std::runtime_error("call did not finish");
    return future.get();
  }

  CdpConnection connect(ConnectionOptions options = short_options()) {
    auto connection = run(CdpConnection::connect(fake.port(), options));
    if (!connection.ok()) throw std::runtime_error(connection.error().display());
    return std::move(connection).value();
  }

  sorn::async::Runtime runtime{2};
  sorn_test::FakeDevTools fake;
};

}  // namespace sorn_lib::cdp::testing
