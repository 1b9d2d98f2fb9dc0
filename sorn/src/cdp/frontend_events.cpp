/*
 * Builds the payloads of front-end events and hands each one to the EventSink under its event
 * name. parse_result is written by hand into a string. The target and registry events build a
 * json::object with keys inserted in the order listed and write it with to_text_in_order, which
 * keeps that order. Both parse_result overloads share parse_result_payload; they differ only in
 * where the timestamp comes from and in how data is passed.
 */
#include "sorn/src/cdp/frontend_events.hpp"

#include "common/json/writer.hpp"
#include "common/time/rfc3339.hpp"

#include <boost/json/object.hpp>

namespace sorn_lib::cdp {

namespace json = boost::json;

namespace {

// Turning the record into text here keeps every emitter on the same order-keeping writer.
void emit_record(sorn::shell::EventSink& app, std::string_view event, const json::object& record) {
  app.emit(event, sorn::json::to_text_in_order(record));
}

// Only adapts the view type without copying; assigning the result into a json::value then copies
// the text into the object's own storage, so the caller's buffer need not outlive the record.
json::string_view view(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace

// Written by hand: the record's fields in declared order, `data` sorted as
// it is written (no sorted copy of it is built).
std::string parse_result_payload(std::string_view parser_type, std::string_view strategy, std::string_view url,
                                 std::uint64_t content_length, const json::value& data, std::string_view timestamp) {
  std::string out;
  // The 160 extra bytes cover the fixed keys and typically short fields; longer fields just make
  // the string grow.
  out.reserve(160 + url.size());
  out += "{\"parser_type\":";
  sorn::json::append_string(out, parser_type);
  out += ",\"strategy\":";
  sorn::json::append_string(out, strategy);
  out += ",\"url\":";
  sorn::json::append_string(out, url);
  out += ",\"content_length\":";
  // Written as a bare unsigned number, not as a quoted string.
  sorn::json::append_integer(out, content_length);
  out += ",\"data\":";
  sorn::json::append_text(out, data);
  out += ",\"timestamp\":";
  sorn::json::append_string(out, timestamp);
  out += '}';
  return out;
}

// data arrives by value but is only read; the payload writer takes it by reference.
void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, json::value data) {
  // The clock is read here, once per emit, so the timestamp is the moment of sending.
  app.emit("parse_result", parse_result_payload(parser_type, strategy, url, content_length, data,
                                                sorn::time::now_rfc3339_utc()));
}

void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, const json::value& data,
                       std::string_view timestamp) {
  // The caller's timestamp text is copied into the payload unchanged; its format is not checked.
  app.emit("parse_result", parse_result_payload(parser_type, strategy, url, content_length, data, timestamp));
}

void emit_target_created(sorn::shell::EventSink& app, std::string_view target_id, std::string_view target_type,
                         std::string_view url) {
  json::object record;
  record["target_id"] = view(target_id);
  record["target_type"] = view(target_type);
  record["url"] = view(url);
  emit_record(app, "target:created", record);
}

void emit_target_attached(sorn::shell::EventSink& app, std::string_view target_id, std::string_view session_id) {
  json::object record;
  record["target_id"] = view(target_id);
  record["session_id"] = view(session_id);
  emit_record(app, "target:attached", record);
}

void emit_target_info_changed(sorn::shell::EventSink& app, std::string_view target_id,
                              std::string_view target_type, std::string_view title, std::string_view url) {
  json::object record;
  record["target_id"] = view(target_id);
  record["target_type"] = view(target_type);
  record["title"] = view(title);
  record["url"] = view(url);
  emit_record(app, "target:info_changed", record);
}

void emit_target_destroyed(sorn::shell::EventSink& app, std::string_view target_id) {
  // A single-key record is built from an initializer list; with one key there is no order to keep.
  emit_record(app, "target:destroyed", json::object{{"target_id", view(target_id)}});
}

void emit_target_crashed(sorn::shell::EventSink& app, std::string_view target_id) {
  emit_record(app, "target:crashed", json::object{{"target_id", view(target_id)}});
}

void emit_ws_registry_updated(sorn::shell::EventSink& app, std::string_view target_id, std::string_view request_id,
                              std::string_view url, std::string_view pattern_name) {
  json::object record;
  record["target_id"] = view(target_id);
  record["request_id"] = view(request_id);
  record["url"] = view(url);
  record["pattern_name"] = view(pattern_name);
  emit_record(app, "ws:registry_updated", record);
}

}  // namespace sorn_lib::cdp
