#pragma once
// JSON lines to a stream from any thread: lines never interleave and keep
// the order they were written in. Lines written while the writer loop is busy
// go out together on its next turn, in one write and one flush, so a burst of
// events does not cost a flush each.
#include "common/async/batch.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace sorn::shell {

class LineOutput {
 public:
  // `out` must outlive this object; `writer` runs the writes and must
  // outlive every write() call.
  LineOutput(std::ostream& out, boost::asio::any_io_executor writer);
  ~LineOutput();
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  void write(std::string line);
  // Writes what is queued now on the calling thread (at exit, when the
  // writer loop may no longer run).
  void flush();

 private:
  struct Queue {
    explicit Queue(std::ostream& stream) : out(stream) {}
    void drain();

    std::ostream& out;
    sorn::async::Batch<std::string> lines;
    std::mutex write_mutex;  // one drain at a time, so batches keep their order
  };

  std::shared_ptr<Queue> queue_;
  boost::asio::any_io_executor writer_;
};

}  // namespace sorn::shell
