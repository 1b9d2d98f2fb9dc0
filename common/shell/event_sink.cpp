/*
 * Adds a helper that serialises a Boost.JSON payload to text and passes it to the subclass's emit.
 */
#include "common/shell/event_sink.hpp"

#include "common/json/writer.hpp"

namespace sorn::shell {

void EventSink::emit_json(std::string_view event, const boost::json::value& payload) {
  emit(event, sorn::json::to_text(payload));
}

}  // namespace sorn::shell
