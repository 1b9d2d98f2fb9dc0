// The lobby's table list, the page's subscriptions, and the "table_list"
// signal built from the active tables.
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/analyzer/strategy/frame_args.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"

namespace sorn_lib::evo {

using strategy::member_at;
using strategy::text_at;

namespace ws = infrastructure::ws_broadcast;

namespace {

// Builds the details shared by subscribe and unsubscribe results: filter name, table key, and the
// record's JSON, or null when an unsubscribed key was unknown.
boost::json::object subscription_details(std::string_view filter, std::string_view table_id,
                                         boost::json::value table_info) {
  boost::json::object details(3);
  details.emplace("filter", filter);
  details.emplace("table_id", table_id);
  details.emplace("table_info", std::move(table_info));
  return details;
}

}  // namespace

strategy::ParseOutcome EvoStrategy::handle_available_tables(std::string_view url, std::uint64_t length,
                                                            const boost::json::value& args) const {
  const auto* list = member_at(args, "availableTables");
  // A frame without an availableTables array yields no outcome, leaving the registry and the
  // clients' list as they were.
  if (!list || !list->is_array()) return std::nullopt;

  std::vector<LobbyEntry> entries;
  entries.reserve(list->get_array().size());
  for (const auto& element : list->get_array()) {
    const auto table_id = text_at(element, "tableId");
    const auto table_name = text_at(element, "tableName");
    // An entry missing tableId or tableName is skipped without counting as filtered, so the logged
    // entry total can exceed registered plus filtered.
    if (!table_id || !table_name) continue;
    std::optional<std::string> vt_id;
    if (auto vt = text_at(element, "vtId")) vt_id.emplace(*vt);
    entries.push_back({std::string(*table_id), std::string(*table_name), std::move(vt_id)});
  }

  // Rebuilds the registry from scratch: earlier records, subscribed or not, are dropped and each
  // passing entry returns inactive.
  auto registered = tables_.replace_from_lobby(entries);
  SORN_LOG_INFO(kLogTarget, "[Evo] availableTables: {} tables registered, {} filtered out (from {} entries)",
                registered.registered, registered.filtered, list->get_array().size());
  // replace_from_lobby inserts every record inactive, so the list published here has no tables
  // until pages subscribe again.
  publish_table_list(std::move(registered.active_items));

  boost::json::array records;
  records.reserve(registered.records.size());
  for (const auto& record : registered.records) records.emplace_back(record.to_json());
  boost::json::object details(3);
  details.emplace("filter", "available_tables");
  details.emplace("table_count", registered.registered);
  details.emplace("tables", std::move(records));
  // table_count counts a repeated tableId each time, so it can exceed the number of records in
  // tables.
  return result(url, length, std::move(details));
}

strategy::ParseOutcome EvoStrategy::handle_subscribe_table(std::string_view url, std::uint64_t length,
                                                           const boost::json::value& args) const {
  SORN_LOG_INFO(kLogTarget, "[Evo] handle_subscribe_table payload: {}", sorn::json::to_text(args));
  const auto table_id = text_at(args, "tableId");
  if (!table_id) return std::nullopt;
  auto subscribed = tables_.subscribe(*table_id);
  // nullopt means the last lobby frame filtered this key out; the frame then yields no outcome.
  if (!subscribed) {
    SORN_LOG_DEBUG(kLogTarget, "[Evo] subscribeTable ignored (filtered): {}", *table_id);
    return std::nullopt;
  }
  if (subscribed->created)
    SORN_LOG_INFO(kLogTarget, "[Evo] Table subscribed (new + activated): {}", *table_id);
  else
    SORN_LOG_INFO(kLogTarget, "[Evo] Table subscribed (activated): {} ({})", *table_id, subscribed->record.name);
  // The record is a copy taken under the registry lock, showing the state right after activation.
  return result(url, length, subscription_details("subscribe_table", *table_id, subscribed->record.to_json()));
}

strategy::ParseOutcome EvoStrategy::handle_unsubscribe_table(std::string_view url, std::uint64_t length,
                                                             const boost::json::value& args) const {
  SORN_LOG_INFO(kLogTarget, "[Evo] handle_unsubscribe_table payload: {}", sorn::json::to_text(args));
  const auto table_id = text_at(args, "tableId");
  if (!table_id) return std::nullopt;
  auto record = tables_.unsubscribe(*table_id);
  if (record)
    SORN_LOG_INFO(kLogTarget, "[Evo] Table unsubscribed (deactivated): {} ({})", *table_id, record->name);
  // Unlike subscribe, an unknown key still yields an outcome, with table_info null instead of a
  // record.
  return result(url, length,
                subscription_details("unsubscribe_table", *table_id,
                                     record ? boost::json::value(record->to_json()) : boost::json::value(nullptr)));
}

// Falls back to the key itself when no record with a table_id exists for it.
std::string EvoStrategy::signal_table_id(std::string_view key) const { return tables_.signal_table_id(key); }

void EvoStrategy::broadcast_table_list() const {
  if (!options_.ws_broadcast_enabled) return;
  // Uses the registry's cached text, rebuilt only after a change dropped it, so repeated
  // broadcasts without changes reuse one text.
  auto text = tables_.table_list_text();
  broadcast_server_->set_table_list(text);
  broadcast_server_->broadcast(std::move(text));
}

void EvoStrategy::publish_table_list(std::vector<ws::TableListItem> items) const {
  if (!options_.ws_broadcast_enabled) return;
  // Builds fresh text from the caller's items rather than the registry cache.
  auto text = ws::make_signal_text(ws::table_list_message(items));
  broadcast_server_->set_table_list(text);
  broadcast_server_->broadcast(std::move(text));
}

}  // namespace sorn_lib::evo
