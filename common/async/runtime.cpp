#include "common/async/runtime.hpp"

#include "common/async/serial_executor.hpp"
#include "common/log/log.hpp"

namespace sorn::async {

namespace {
constexpr const char* kTarget = "sorn::async::runtime";
}

Runtime::Runtime(unsigned blocking_threads)
    : blocking_(asio::make_service<BlockingPool>(context_, blocking_threads)),
      guard_(asio::make_work_guard(context_)) {
  mark_single_threaded(context_);
  threads_.emplace_back([this] { run_frame_thread(); });
}

// A handler that throws must not end the process: it is logged and the
// thread goes back to work.
void Runtime::run_frame_thread() {
  for (;;) {
    try {
      context_.run();
      return;
    } catch (const std::exception& e) {
      SORN_LOG_ERROR(kTarget, "[Runtime] Handler failed: {}", e.what());
    } catch (...) {
      SORN_LOG_ERROR(kTarget, "[Runtime] Handler failed with an unknown error");
    }
  }
}

Runtime::~Runtime() {
  stop();
  for (auto& thread : threads_) thread.detach();
}

Executor Runtime::executor() { return context_.get_executor(); }

asio::io_context& Runtime::context() { return context_; }

void Runtime::stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(stop_mutex_);
    guard_.reset();
    context_.stop();
    threads.swap(threads_);
  }
  std::vector<std::thread> own;
  for (auto& thread : threads) {
    // The frame thread that stops the runtime cannot join itself: it is left
    // for the destructor (or detached when the destructor runs on it too).
    if (thread.get_id() == std::this_thread::get_id())
      own.push_back(std::move(thread));
    else
      thread.join();
  }
  // After the frame thread: a job that ends now posts its way back into a
  // stopped context, where it waits harmlessly until the context is gone.
  blocking_.stop();
  if (own.empty()) return;
  std::lock_guard lock(stop_mutex_);
  for (auto& thread : own) threads_.push_back(std::move(thread));
}

void Runtime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(context_, std::move(task), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      SORN_LOG_ERROR(kTarget, "[Runtime] Task failed: {}", e.what());
    } catch (...) {
      SORN_LOG_ERROR(kTarget, "[Runtime] Task failed with an unknown error");
    }
  });
}

void Runtime::block_on(asio::awaitable<void> task) { block_on<void>(std::move(task)); }

}  // namespace sorn::async
