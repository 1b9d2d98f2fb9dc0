/*
 * Feeds DriverHost request lines and checks every answer it writes through a shared LineOutput.
 * The io_context runs on its own thread, kept busy by a work guard until run() has returned.
 * Inline commands answer at once and the task answers after a 50 ms timer. Malformed lines get an
 * error carrying the id when one could be read, and blank lines get no answer.
 */
#include "common/shell/driver_event_sink.hpp"
#include "common/shell/driver_host.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sstream>
#include <thread>

namespace asio = boost::asio;
namespace json = boost::json;
using namespace sorn::shell;

// Malformed requests are answered, not dropped; a task's answer that comes
// after end of input is still written before run() returns.
TEST(DriverHost, AnswersEveryRequestIncludingLateTasksAndMalformedLines) {
  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });

  std::ostringstream text;
  auto out = std::make_shared<LineOutput>(text, io.get_executor());
  DriverEventSink events(out);
  CommandRouter router(io.get_executor());
  router.add_task("later", [&events](Args) -> asio::awaitable<Reply> {
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
    co_await timer.async_wait(asio::use_awaitable);
    events.emit_json("done", json::object{{"b", 1}, {"a", 2}});
    co_return json::value(json::object{{"z", 1}, {"a", 2}});
  });
  router.add_inline("now", [](const Args&) -> Reply { return json::value(1); });

  DriverHost host(router, out);
  // A blank line (no answer expected), a non-object, an object without cmd, and args given as an
  // array; null args are accepted as no arguments.
  std::istringstream in(
      "{\"id\":\"t\",\"cmd\":\"later\"}\n"
      "\n"
      "{\"id\":2,\"cmd\":\"now\",\"args\":null}\n"
      "[1]\n"
      "{\"id\":3}\n"
      "{\"id\":4,\"cmd\":\"now\",\"args\":[]}\n");
  // The expected text relies on run() waiting for the 50 ms task's answer before returning.
  EXPECT_TRUE(host.run(in, std::chrono::seconds(10)));
  // Dropping the guard lets io.run() return once its work is done, so join() does not wait
  // forever.
  guard.reset();
  runner.join();

  // Inline and error answers come first because the task is still sleeping. The event's keys
  // appear sorted (a before b) while the task's reply keeps its insertion order (z before a).
  EXPECT_EQ(text.str(),
            "{\"id\":2,\"ok\":1}\n"
            "{\"id\":null,\"error\":\"invalid request: expected an object\"}\n"
            "{\"id\":3,\"error\":\"invalid request: `cmd` must be a string\"}\n"
            "{\"id\":4,\"error\":\"invalid request: `args` must be an object\"}\n"
            "{\"event\":\"done\",\"payload\":{\"a\":2,\"b\":1}}\n"
            "{\"id\":\"t\",\"ok\":{\"z\":1,\"a\":2}}\n");
}
