#pragma once
// The front-end events of the DevTools side: names, payloads (keys in the
// order given, none left out) and one emit function each. Emitting goes
// through the shell's EventSink, which never fails and never waits.
#include "common/shell/event_sink.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorn_lib::cdp {

// parser_type, strategy, url, content_length, data, timestamp (RFC 3339 UTC
// of the moment of emitting). Object keys inside `data` are written sorted.
void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, boost::json::value data);
// For a strategy result: its own timestamp (taken when the strategy built it)
// is the event's, so a frame reads the clock once; `data` is not copied.
void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, const boost::json::value& data,
                       std::string_view timestamp);
void emit_target_created(sorn::shell::EventSink& app, std::string_view target_id, std::string_view target_type,
                         std::string_view url);
void emit_target_attached(sorn::shell::EventSink& app, std::string_view target_id, std::string_view session_id);
void emit_target_info_changed(sorn::shell::EventSink& app, std::string_view target_id,
                              std::string_view target_type, std::string_view title, std::string_view url);
void emit_target_destroyed(sorn::shell::EventSink& app, std::string_view target_id);
void emit_target_crashed(sorn::shell::EventSink& app, std::string_view target_id);
void emit_ws_registry_updated(sorn::shell::EventSink& app, std::string_view target_id, std::string_view request_id,
                              std::string_view url, std::string_view pattern_name);

// The payload of parse_result for a given timestamp text.
std::string parse_result_payload(std::string_view parser_type, std::string_view strategy, std::string_view url,
                                 std::uint64_t content_length, const boost::json::value& data,
                                 std::string_view timestamp);

}  // namespace sorn_lib::cdp
