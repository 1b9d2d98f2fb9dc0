#pragma once
// One JSON line at a time to a stream: lines from several threads never
// interleave, and each is flushed at once so a reader sees it immediately.
#include <mutex>
#include <ostream>
#include <string_view>

namespace sorn::shell {

class LineOutput {
 public:
  // `out` must outlive this object.
  explicit LineOutput(std::ostream& out) : out_(out) {}
  void write(std::string_view line);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace sorn::shell
