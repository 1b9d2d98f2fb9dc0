#pragma once
// Command name -> handler. Inline handlers answer on the calling thread (the
// main thread in the window, the reading thread in the driver); task handlers
// run as coroutines on the runtime and answer when they finish. Every call
// is answered exactly once; an unknown name gets "Command {name} not found".
// Handlers are registered before the first invoke; the table is not changed
// afterwards, so invoke needs no lock.
#include "common/shell/args.hpp"
#include "common/shell/reply.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sorn::shell {

class CommandRouter {
 public:
  using InlineHandler = std::function<Reply(const Args&)>;
  using TaskHandler = std::function<boost::asio::awaitable<Reply>(Args)>;
  using Responder = std::function<void(Reply)>;  // called exactly once

  explicit CommandRouter(boost::asio::any_io_executor runtime);

  // A later registration under the same name replaces the earlier one.
  void add_inline(std::string name, InlineHandler handler);
  void add_task(std::string name, TaskHandler handler);

  // Exact, case-sensitive, whole-name match.
  bool has(std::string_view name) const;

  void invoke(std::string_view name, boost::json::object args, Responder respond);

 private:
  struct Entry {
    InlineHandler inline_handler;  // exactly one of the two is set
    TaskHandler task_handler;
  };

  boost::asio::any_io_executor runtime_;
  std::map<std::string, Entry, std::less<>> commands_;
};

}  // namespace sorn::shell
