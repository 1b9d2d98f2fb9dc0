#pragma once
// The executor a new task runs on, so that its steps never overlap and a race
// inside it (`co_await (op() || timer.async_wait(...))`) is safe: on a
// context that one thread runs (the Runtime's frame context) that is the
// executor itself, since every handler there already runs in turn; anywhere
// else (Asio's system executor, a test's multi-threaded context) a strand of
// its own. A strand on the frame context would only add a second scheduler
// post to every completion.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>

namespace sorn::async {

boost::asio::any_io_executor serial_executor(boost::asio::any_io_executor executor);

// Declares that `context` is run by one thread only. Never undone.
void mark_single_threaded(boost::asio::execution_context& context);

}  // namespace sorn::async
