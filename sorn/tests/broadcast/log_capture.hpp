#pragma once
// Records every log line of the process while alive, for tests that check
// what the server logged. Lines from tasks that outlive the capture go
// nowhere.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace broadcast_test {

class LogCapture {
 public:
  LogCapture();  // captures every level
  ~LogCapture();

  // Every captured message containing `needle`.
  std::vector<std::string> lines_with(std::string_view needle) const;
  // Waits until at least `count` messages contain `needle`.
  bool wait_for(std::string_view needle, std::size_t count = 1,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  struct Store;
  std::shared_ptr<Store> store_;
};

}  // namespace broadcast_test
