/*
 * Decides whether a task needs a strand by looking for a marker service on its executor's context.
 * mark_single_threaded installs the marker, and serial_executor later finds it there.
 */
#include "common/async/serial_executor.hpp"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/strand.hpp>

namespace sorn::async {

namespace asio = boost::asio;

namespace {

// Present on a context only when it is run by a single thread.
class SingleThreaded : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;
  explicit SingleThreaded(asio::execution_context& owner) : asio::execution_context::service(owner) {}

 private:
  void shutdown() override {}
};

asio::execution_context::id SingleThreaded::id;

}  // namespace

asio::any_io_executor serial_executor(asio::any_io_executor executor) {
  // Without the marker, every call returns a new strand of its own.
  if (asio::has_service<SingleThreaded>(asio::query(executor, asio::execution::context))) return executor;
  return asio::make_strand(std::move(executor));
}

void mark_single_threaded(asio::execution_context& context) {
  // The check stops a second mark from creating the service again, which Asio rejects by throwing.
  if (!asio::has_service<SingleThreaded>(context)) asio::make_service<SingleThreaded>(context);
}

}  // namespace sorn::async
