#pragma once
// A private X server for window tests: Xvfb on the first free display
// (it tells us which through -displayfd), stopped with the object.
#include "common/shell/testing/child_process.hpp"

#include <memory>
#include <string>

namespace sorn::shell::testing {

class Xvfb {
 public:
  static sorn::Result<std::unique_ptr<Xvfb>> start(int width = 1600, int height = 1000);
  const std::string& display() const { return display_; }  // ":N"

 private:
  Xvfb(ChildProcess process, std::string display) : process_(std::move(process)), display_(std::move(display)) {}
  ChildProcess process_;
  std::string display_;
};

}  // namespace sorn::shell::testing
