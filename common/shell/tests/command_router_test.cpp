/*
 * Tests CommandRouter dispatch on an io_context driven by one background thread. Unknown names
 * fail without running anything, and inline handlers answer on the invoking thread before invoke
 * returns. Task handlers run as coroutines and answer from the runtime thread. Argument errors and
 * exceptions become error replies, each invoke answering once.
 */
#include "common/shell/command_router.hpp"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace asio = boost::asio;
namespace json = boost::json;
using sorn::shell::Args;
using sorn::shell::CommandRouter;
using sorn::shell::Reply;

namespace {

// A one-thread runtime standing in for the program's pool.
class RouterTest : public ::testing::Test {
 protected:
  // The members are declared io_, guard_, thread_, so the thread starts only after the guard
  // exists. The guard keeps io_.run() from returning while no work is queued.
  RouterTest() : guard_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
  ~RouterTest() override {
    // Dropping the guard and stopping the context ends run(); the join must come before io_ is
    // destroyed.
    guard_.reset();
    io_.stop();
    thread_.join();
  }

  // Invokes and waits for the one answer.
  Reply call(CommandRouter& router, std::string_view name, std::string_view args_json) {
    // The promise lets the test thread block for up to 10 s for an answer that may come from the
    // runtime thread.
    std::promise<Reply> answer;
    auto future = answer.get_future();
    int answers = 0;
    router.invoke(name, json::parse(args_json).as_object(), [&](Reply reply) {
      ++answers;
      answer.set_value(std::move(reply));
    });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Reply reply = future.get();
    // A count above one shows a doubled answer.
    EXPECT_EQ(answers, 1);
    return reply;
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

CommandRouter greeting_router(asio::any_io_executor ex, int* runs) {
  CommandRouter router(std::move(ex));
  // runs counts executions of the body, so tests can show that argument failures stop before it.
  router.add_inline("greet", [runs](const Args& args) -> Reply {
    auto name = args.text("name");
    if (!name) return std::move(name).take_error();
    ++*runs;
    return json::value("Hello, " + *name + "! Sorn is ready.");
  });
  return router;
}

}  // namespace

TEST_F(RouterTest, UnknownNamesAreRejectedWithoutRunningAnything) {
  int runs = 0;
  CommandRouter router = greeting_router(io_.get_executor(), &runs);
  // Only an exact name matches: case, a trailing space, a prefix, an extension and the empty name
  // are all rejected.
  for (std::string_view name : {"Greet", "greet ", "gree", "greets", ""}) {
    Reply reply = call(router, name, R"({"name":"Ann"})");
    ASSERT_FALSE(reply.ok()) << name;
    EXPECT_EQ(reply.error(), "Command " + std::string(name) + " not found");
    EXPECT_FALSE(router.has(name));
  }
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(router.has("greet"));
}

TEST_F(RouterTest, InlineCommandAnswersBeforeInvokeReturnsOnTheCallingThread) {
  int runs = 0;
  CommandRouter router = greeting_router(io_.get_executor(), &runs);
  std::optional<Reply> reply;
  std::thread::id answered_on;
  // The extra "extra" key is ignored, and reply is read right after invoke with no waiting.
  router.invoke("greet", json::parse(R"({"name":"Ann","extra":1})").as_object(), [&](Reply r) {
    answered_on = std::this_thread::get_id();
    reply.emplace(std::move(r));
  });
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(reply->ok());
  EXPECT_EQ(reply->value(), json::value("Hello, Ann! Sorn is ready."));
  EXPECT_EQ(answered_on, std::this_thread::get_id());
}

TEST_F(RouterTest, ArgumentErrorsStopTheBody) {
  int runs = 0;
  CommandRouter router = greeting_router(io_.get_executor(), &runs);
  Reply missing = call(router, "greet", "{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "invalid args `name` for command `greet`: command greet missing required key name");
  Reply mistyped = call(router, "greet", R"({"name":5})");
  ASSERT_FALSE(mistyped.ok());
  EXPECT_EQ(mistyped.error(), "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(runs, 0);
}

TEST_F(RouterTest, TaskCommandRunsOnTheRuntimeAndAnswersWhenDone) {
  CommandRouter router(io_.get_executor());
  router.add_task("slow_echo", [](Args args) -> asio::awaitable<Reply> {
    auto text = args.text("text");
    if (!text) co_return std::move(text).take_error();
    // The 20 ms timer suspends the coroutine, so the answer comes later from the runtime thread,
    // checked against thread_'s id.
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(20));
    co_await timer.async_wait(asio::use_awaitable);
    co_return json::value(*text);
  });

  std::promise<std::pair<Reply, std::thread::id>> answer;
  router.invoke("slow_echo", json::parse(R"({"text":"hi"})").as_object(),
                [&](Reply reply) { answer.set_value({std::move(reply), std::this_thread::get_id()}); });
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto [reply, thread] = future.get();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply.value(), json::value("hi"));
  EXPECT_EQ(thread, thread_.get_id());

  // A null text fails at the argument read, before the coroutine's first await.
  Reply failed = call(router, "slow_echo", R"({"text":null})");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "invalid args `text` for command `slow_echo`: invalid type: null, expected a string");
}

TEST_F(RouterTest, ThrowingHandlersStillAnswerOnce) {
  CommandRouter router(io_.get_executor());
  router.add_inline("boom_inline", [](const Args&) -> Reply { throw std::runtime_error("inline broke"); });
  router.add_task("boom_task", [](Args) -> asio::awaitable<Reply> {
    throw std::runtime_error("task broke");
    // The unreachable co_return makes the lambda a coroutine, so the throw happens inside the
    // running task.
    co_return json::value(nullptr);
  });
  Reply inline_reply = call(router, "boom_inline", "{}");
  ASSERT_FALSE(inline_reply.ok());
  EXPECT_EQ(inline_reply.error(), "inline broke");
  // Both kinds turn the exception's what() text into the error reply, and call checks that exactly
  // one answer came.
  Reply task_reply = call(router, "boom_task", "{}");
  ASSERT_FALSE(task_reply.ok());
  EXPECT_EQ(task_reply.error(), "task broke");
}
