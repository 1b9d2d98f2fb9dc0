#include "sorn/src/cdp/frontend_events.hpp"

#include "common/json/writer.hpp"
#include "common/time/rfc3339.hpp"

#include <boost/json/object.hpp>

namespace sorn_lib::cdp {

namespace json = boost::json;

namespace {

void emit_record(sorn::shell::EventSink& app, std::string_view event, const json::object& record) {
  app.emit(event, sorn::json::to_text_in_order(record));
}

json::string_view view(std::string_view text) { return {text.data(), text.size()}; }

}  // namespace

std::string parse_result_payload(std::string_view parser_type, std::string_view strategy, std::string_view url,
                                 std::uint64_t content_length, json::value data, std::string_view timestamp) {
  sorn::json::sort_keys(data);
  json::object record;
  record["parser_type"] = view(parser_type);
  record["strategy"] = view(strategy);
  record["url"] = view(url);
  record["content_length"] = content_length;
  record["data"] = std::move(data);
  record["timestamp"] = view(timestamp);
  return sorn::json::to_text_in_order(record);
}

void emit_parse_result(sorn::shell::EventSink& app, std::string_view parser_type, std::string_view strategy,
                       std::string_view url, std::uint64_t content_length, json::value data) {
  app.emit("parse_result", parse_result_payload(parser_type, strategy, url, content_length, std::move(data),
                                                sorn::time::now_rfc3339_utc()));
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
