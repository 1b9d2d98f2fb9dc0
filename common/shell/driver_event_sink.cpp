/*
 * Formats each event as one JSON line and hands it to the shared line output.
 */
#include "common/shell/driver_event_sink.hpp"

#include "common/json/writer.hpp"

namespace sorn::shell {

void DriverEventSink::emit(std::string_view event, std::string payload_json) {
  std::string line = "{\"event\":";
  sorn::json::append_string(line, event);
  line += ",\"payload\":";
  // An empty payload is written as JSON null so the line stays valid JSON.
  line += payload_json.empty() ? std::string_view("null") : std::string_view(payload_json);
  line += '}';
  out_->write(std::move(line));
}

}  // namespace sorn::shell
