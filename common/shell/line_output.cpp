#include "common/shell/line_output.hpp"

#include <boost/asio/post.hpp>

namespace sorn::shell {

LineOutput::LineOutput(std::ostream& out, boost::asio::any_io_executor writer)
    : queue_(std::make_shared<Queue>(out)), writer_(std::move(writer)) {}

LineOutput::~LineOutput() { flush(); }

void LineOutput::write(std::string line) {
  if (!queue_->lines.add(std::move(line))) return;
  // The queue outlives this object for a drain still waiting in the loop;
  // the destructor has written everything by then, so it finds nothing.
  boost::asio::post(writer_, [queue = queue_] { queue->drain(); });
}

void LineOutput::flush() { queue_->drain(); }

void LineOutput::Queue::drain() {
  std::lock_guard lock(write_mutex);
  std::vector<std::string> batch = lines.take();
  if (batch.empty()) return;
  std::size_t size = 0;
  for (const std::string& line : batch) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& line : batch) {
    text += line;
    text += '\n';
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

}  // namespace sorn::shell
