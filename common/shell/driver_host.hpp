#pragma once
// Serves commands from JSON lines, one request per line:
//   {"id":1,"cmd":"greet","args":{"name":"Ann"}}
// answered by one line each, in the order the answers are ready (a task
// command may answer after later inline ones):
//   {"id":1,"ok":<reply>}   or   {"id":1,"error":"text"}
// `args` may be left out ({}). A line that is not such a request is answered
// with an error and id null (or its id, when it has one). Empty lines are
// skipped. Replies are written as their handlers built them.
#include "common/shell/command_router.hpp"
#include "common/shell/line_output.hpp"

#include <chrono>
#include <condition_variable>
#include <istream>
#include <memory>
#include <mutex>
#include <string_view>

namespace sorn::shell {

class DriverHost {
 public:
  // `router` must outlive the host and every answer it waits for.
  DriverHost(CommandRouter& router, std::shared_ptr<LineOutput> out);

  void handle_line(std::string_view line);
  // Reads requests to the end of `in`, then waits up to `drain_limit` for the
  // answers still outstanding. False when some did not come.
  bool run(std::istream& in, std::chrono::milliseconds drain_limit);
  // Waits until every call made so far has been answered.
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  struct Pending;  // outstanding-answer count, shared with the responders

  CommandRouter& router_;
  std::shared_ptr<LineOutput> out_;
  std::shared_ptr<Pending> pending_;
};

}  // namespace sorn::shell
