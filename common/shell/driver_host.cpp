/*
 * Parses request lines, passes them to the router and writes one answer line per request through
 * the shared output. A counter guarded by Pending's mutex goes up before each invoke and down in
 * that call's responder. wait_idle and run use it to wait at end of input.
 */
#include "common/shell/driver_host.hpp"

#include "common/json/reader.hpp"
#include "common/json/writer.hpp"

#include <string>

namespace sorn::shell {

namespace json = boost::json;

// Held through a shared_ptr that each responder also owns, so answers arriving on runtime threads
// still find it.
struct DriverHost::Pending {
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t outstanding = 0;
};

namespace {

// The id is written first, followed by the ok or error member that append_reply_members adds.
std::string answer_line(const json::value& id, const Reply& reply) {
  std::string line = "{\"id\":";
  line += sorn::json::to_text(id);
  line += ',';
  append_reply_members(line, reply);
  line += '}';
  return line;
}

}  // namespace

DriverHost::DriverHost(CommandRouter& router, std::shared_ptr<LineOutput> out)
    : router_(router), out_(std::move(out)), pending_(std::make_shared<Pending>()) {}

void DriverHost::handle_line(std::string_view line) {
  // A line holding only spaces, tabs or carriage returns, such as a bare CRLF, gets no answer at
  // all.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;

  auto parsed = sorn::json::parse_value(line);
  if (!parsed) {
    out_->write(answer_line(nullptr, sorn::fail("invalid request: " + parsed.error())));
    return;
  }
  if (!parsed->is_object()) {
    out_->write(answer_line(nullptr, sorn::fail("invalid request: expected an object")));
    return;
  }
  json::object& request = parsed->get_object();
  // Any JSON value is accepted as the id and echoed back. It is copied before args is moved out of
  // the request.
  json::value id = request.contains("id") ? request.at("id") : json::value(nullptr);
  const json::value* cmd = request.if_contains("cmd");
  if (cmd == nullptr || !cmd->is_string()) {
    out_->write(answer_line(id, sorn::fail("invalid request: `cmd` must be a string")));
    return;
  }
  json::object args;
  if (json::value* given = request.if_contains("args"); given != nullptr && !given->is_null()) {
    if (!given->is_object()) {
      out_->write(answer_line(id, sorn::fail("invalid request: `args` must be an object")));
      return;
    }
    args = std::move(given->get_object());
  }

  {
    // The count must go up before invoke, because an inline handler answers inside invoke. Its
    // decrement would otherwise run first and wrap the unsigned count.
    std::lock_guard lock(pending_->mutex);
    ++pending_->outstanding;
  }
  router_.invoke(cmd->get_string(), std::move(args),
                 [out = out_, pending = pending_, id = std::move(id)](Reply reply) {
                   out->write(answer_line(id, reply));
                   std::lock_guard lock(pending->mutex);
                   // Waiters are woken only when the count reaches zero: three calls raise it to
                   // 3, and only the last answer notifies.
                   if (--pending->outstanding == 0) pending->idle.notify_all();
                 });
}

bool DriverHost::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(pending_->mutex);
  // The predicate guards against spurious wakeups, and returns true at once when nothing is
  // outstanding.
  return pending_->idle.wait_for(lock, limit, [&] { return pending_->outstanding == 0; });
}

bool DriverHost::run(std::istream& in, std::chrono::milliseconds drain_limit) {
  std::string line;
  while (std::getline(in, line)) handle_line(line);
  return wait_idle(drain_limit);
}

}  // namespace sorn::shell
