#include "common/shell/line_output.hpp"

namespace sorn::shell {

void LineOutput::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

}  // namespace sorn::shell
