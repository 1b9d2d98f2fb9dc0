#pragma once
// The text of a caught exception for a log line: what() of a standard
// exception, a fixed phrase for anything else.
#include <exception>
#include <string>

namespace sorn {

inline std::string exception_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace sorn
