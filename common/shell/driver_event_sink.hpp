#pragma once
// The driver's window "main": each event becomes the line
// {"event":"name","payload":<json>}.
#include "common/shell/event_sink.hpp"
#include "common/shell/line_output.hpp"

#include <memory>

namespace sorn::shell {

class DriverEventSink : public EventSink {
 public:
  explicit DriverEventSink(std::shared_ptr<LineOutput> out) : out_(std::move(out)) {}
  void emit(std::string_view event, std::string payload_json) override;

 private:
  std::shared_ptr<LineOutput> out_;
};

}  // namespace sorn::shell
