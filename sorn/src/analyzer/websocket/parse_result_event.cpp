/*
 * Writes the parse_result payload by hand, field by field in the declared member order, and
 * emit_parse_result passes that text to the event sink under kParseResultEvent.
 */
#include "sorn/src/analyzer/websocket/parse_result_event.hpp"

#include "common/json/writer.hpp"
#include "common/shell/event_sink.hpp"
#include "common/time/rfc3339.hpp"

namespace sorn_lib::analyzer::websocket {

// The timestamp is taken when the text is built, not when the result was parsed. content_length is
// written as a bare decimal, so 1536 becomes "content_length":1536. The order of these appends
// fixes the key order in the output.
std::string parse_result_event_text(std::string_view parser_type, std::string_view strategy, std::string_view url,
                                    std::uint64_t content_length, const boost::json::value& data) {
  using sorn::json::append_string;
  std::string out = "{\"parser_type\":";
  append_string(out, parser_type);
  out += ",\"strategy\":";
  append_string(out, strategy);
  out += ",\"url\":";
  append_string(out, url);
  out += ",\"content_length\":";
  out += std::to_string(content_length);
  out += ",\"data\":";
  sorn::json::append_text(out, data);
  out += ",\"timestamp\":";
  append_string(out, sorn::time::now_rfc3339_utc());
  out.push_back('}');
  return out;
}

void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, const boost::json::value& data) {
  app.emit(kParseResultEvent, parse_result_event_text(parser_type, strategy, url, content_length, data));
}

}  // namespace sorn_lib::analyzer::websocket
