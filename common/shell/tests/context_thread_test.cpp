/*
 * Checks build_context_on_large_stack. The builder must run on a thread other than the caller's,
 * with a stack of at least kContextStackSize, and its AppContext must come back in the result. An
 * exception thrown by the builder must come back as the result's error text instead of
 * propagating.
 */
#include "common/shell/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

using namespace sorn::shell;

TEST(ContextThread, BuildsOnAnotherThreadWithAnEightMebibyteStack) {
  std::size_t stack_size = 0;
  std::thread::id built_on;
  auto context = build_context_on_large_stack([&] {
    pthread_attr_t attributes;
    // The stack size is read from the running thread's own attributes, so the test measures the
    // stack the builder actually got.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    built_on = std::this_thread::get_id();
    AppContext built;
    built.identifier = "com.sorn.app";
    return built;
  });
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->identifier, "com.sorn.app");
  EXPECT_GE(stack_size, kContextStackSize);
  EXPECT_NE(built_on, std::this_thread::get_id());
}

TEST(ContextThread, AFailingBuildIsReportedNotThrown) {
  auto context = build_context_on_large_stack([]() -> AppContext { throw std::runtime_error("bad window label"); });
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error(), "bad window label");
}
