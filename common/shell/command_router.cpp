#include "common/shell/command_router.hpp"

#include "common/async/serial_executor.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <exception>
#include <optional>

namespace sorn::shell {

namespace {

// The handler is copied into the coroutine frame: a coroutine lambda's
// captures live in the lambda object, which must outlive the call.
boost::asio::awaitable<void> run_task(CommandRouter::TaskHandler handler, Args args,
                                      CommandRouter::Responder respond) {
  std::optional<Reply> reply;
  try {
    reply.emplace(co_await handler(std::move(args)));
  } catch (const std::exception& error) {
    reply.emplace(sorn::fail(error.what()));
  }
  respond(std::move(*reply));
}

}  // namespace

CommandRouter::CommandRouter(boost::asio::any_io_executor runtime) : runtime_(std::move(runtime)) {}

void CommandRouter::add_inline(std::string name, InlineHandler handler) {
  commands_.insert_or_assign(std::move(name), Entry{std::move(handler), {}});
}

void CommandRouter::add_task(std::string name, TaskHandler handler) {
  commands_.insert_or_assign(std::move(name), Entry{{}, std::move(handler)});
}

bool CommandRouter::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

void CommandRouter::invoke(std::string_view name, boost::json::object args, Responder respond) {
  auto found = commands_.find(name);
  if (found == commands_.end()) {
    respond(sorn::fail("Command " + std::string(name) + " not found"));
    return;
  }
  const Entry& entry = found->second;
  Args call(found->first, std::move(args));
  if (entry.inline_handler) {
    std::optional<Reply> reply;
    try {
      reply.emplace(entry.inline_handler(call));
    } catch (const std::exception& error) {
      reply.emplace(sorn::fail(error.what()));
    }
    respond(std::move(*reply));
    return;
  }
  // Serial, as every runtime task is: races inside the task (an operation
  // against a timer) stay on one thread at a time.
  boost::asio::co_spawn(sorn::async::serial_executor(runtime_),
                        run_task(entry.task_handler, std::move(call), std::move(respond)), boost::asio::detached);
}

}  // namespace sorn::shell
