#pragma once
// Named events out of the core to the page (the window), to standard output
// (the driver) or to a test. emit is safe to call from any thread and never
// waits for the main thread.
#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace sorn::shell {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload_json` is already JSON text.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Written with keys sorted.
  void emit_json(std::string_view event, const boost::json::value& payload);
};

}  // namespace sorn::shell
