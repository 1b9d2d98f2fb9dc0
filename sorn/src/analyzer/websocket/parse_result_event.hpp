#pragma once
// The front-end event "parse_result": one parse outcome with the time it was
// reported. Its payload is a record written on its own (declared member
// order: parser_type, strategy, url, content_length, data, timestamp), its
// `data` a free map with sorted keys.
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn::shell {
class EventSink;
}

namespace sorn_lib::analyzer::websocket {

inline constexpr std::string_view kParseResultEvent = "parse_result";

std::string parse_result_event_text(std::string_view parser_type, std::string_view strategy, std::string_view url,
                                    std::uint64_t content_length, const boost::json::value& data);

// Sends the event through the application handle; the sink never fails.
void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, const boost::json::value& data);

}  // namespace sorn_lib::analyzer::websocket
