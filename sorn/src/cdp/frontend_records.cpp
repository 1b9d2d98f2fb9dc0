/*
 * Turns target and page-socket registry records into JSON objects for the front end, inserting
 * keys in declared camelCase order. Both registry shapes call append_socket_members, so the
 * members after the identifiers match in name and order.
 */
#include "sorn/src/cdp/frontend_records.hpp"

#include <boost/json/object.hpp>

namespace sorn_lib::cdp {

namespace json = boost::json;

namespace {

// The members after requestId, shared by both registry records.
void append_socket_members(json::object& out, const WsRegistryEntry& record) {
  out["patternName"] = record.pattern_name;
  out["url"] = record.url;
  out["readyState"] = record.ready_state;
  out["readyStateText"] = record.ready_state_text;
  // An empty optional becomes JSON null rather than being left out, so every registry object has
  // the same set of keys.
  out["bufferedAmount"] = record.buffered_amount ? json::value(*record.buffered_amount) : json::value(nullptr);
}

}  // namespace

json::value to_json(const AttachedTargetInfo& record) {
  return json::object{{"targetId", record.target_id},
                      {"targetType", record.target_type},
                      {"url", record.url},
                      {"title", record.title}};
}

json::value to_json(const WsRegistryEntry& record) {
  json::object out;
  out["requestId"] = record.request_id;
  append_socket_members(out, record);
  return out;
}

json::value to_json(const UnifiedWsRegistryEntry& record) {
  json::object out;
  out["targetId"] = record.target_id;
  // The unified record puts targetId before requestId; after that it matches the per-target
  // record.
  out["requestId"] = record.entry.request_id;
  append_socket_members(out, record.entry);
  return out;
}

}  // namespace sorn_lib::cdp
