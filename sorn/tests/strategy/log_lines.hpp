#pragma once
// Captured log messages that start with a bracketed tag, in order.
#include "fixtures/log_capture.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace sorn_test {

inline std::vector<std::string> messages_starting(const LogCapture& capture, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& line : capture.lines())
    if (line.message.starts_with(prefix)) out.push_back(line.message);
  return out;
}

inline bool logged(const LogCapture& capture, std::string_view message) { return capture.count(message) > 0; }

}  // namespace sorn_test
