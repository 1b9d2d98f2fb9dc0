#include "sorn/src/presentation/commands/ws_registry_entries.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

namespace sorn_lib::presentation::commands {
namespace {

namespace json = boost::json;

const json::value* member(const json::value* value, std::string_view key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  return value->as_object().if_contains(key);
}

std::optional<std::int64_t> signed_integer(const json::value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  if (value->is_uint64() && value->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
    return static_cast<std::int64_t>(value->get_uint64());
  return std::nullopt;
}

std::optional<std::uint64_t> unsigned_integer(const json::value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0) return static_cast<std::uint64_t>(value->get_int64());
  return std::nullopt;
}

std::string text_or(const json::value* value, std::string_view fallback) {
  if (value != nullptr && value->is_string()) return std::string(value->get_string());
  return std::string(fallback);
}

}  // namespace

json::value WsRegistryEntry::to_json() const {
  json::object out;
  if (target_id) out["targetId"] = *target_id;
  out["requestId"] = request_id;
  out["patternName"] = pattern_name;
  out["url"] = url;
  out["readyState"] = ready_state;
  out["readyStateText"] = ready_state_text;
  out["bufferedAmount"] = buffered_amount ? json::value(*buffered_amount) : json::value(nullptr);
  return out;
}

void collect_registry_sockets(const json::value& answer, const std::optional<std::string>& target_id,
                              std::vector<WsRegistryEntry>& entries) {
  const json::value* sockets = member(member(&answer, "result"), "value");
  sockets = member(sockets, "sockets");
  if (sockets == nullptr || !sockets->is_object()) return;

  std::vector<const json::key_value_pair*> members;
  for (const auto& pair : sockets->as_object()) members.push_back(&pair);
  std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->key() < b->key(); });

  for (const auto* pair : members) {
    const std::string_view key = pair->key();
    const bool seen = std::any_of(entries.begin(), entries.end(),
                                  [key](const WsRegistryEntry& entry) { return entry.request_id == key; });
    if (seen) continue;
    const json::value& status = pair->value();
    const json::value* url = member(&status, "url");
    const auto ready_state = signed_integer(member(&status, "readyState"));
    if (url == nullptr || !url->is_string() || !ready_state) continue;

    WsRegistryEntry entry;
    entry.target_id = target_id;
    entry.request_id = std::string(key);
    entry.pattern_name = text_or(member(&status, "patternName"), "default");
    entry.url = std::string(url->get_string());
    entry.ready_state = static_cast<std::int32_t>(static_cast<std::uint32_t>(*ready_state));  // its low 32 bits
    entry.ready_state_text = text_or(member(&status, "readyStateText"), "UNKNOWN");
    entry.buffered_amount = unsigned_integer(member(&status, "bufferedAmount"));
    entries.push_back(std::move(entry));
  }
}

json::value registry_result(const std::vector<WsRegistryEntry>& entries) {
  json::array list;
  list.reserve(entries.size());
  for (const auto& entry : entries) list.push_back(entry.to_json());
  json::object out;
  out["count"] = entries.size();
  out["entries"] = std::move(list);
  return out;
}

}  // namespace sorn_lib::presentation::commands
