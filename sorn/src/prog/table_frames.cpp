// The lobby's table commands: "tableconfig" marks a table of the table name
// file live under its table id, "tablesorder" records the lobby's order of
// table ids. The table list signal is built from the live tables.
#include "sorn/src/analyzer/strategy/frame_args.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"
#include "sorn/src/prog/prog_strategy.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"

#include <fmt/ranges.h>

#include <algorithm>

namespace sorn_lib::prog {

namespace ws = infrastructure::ws_broadcast;

namespace {

std::string debug_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some(\"{}\")", *text) : std::string("None");
}

}  // namespace

void ProgStrategy::broadcast_table_list() const {
  if (!options_.ws_broadcast_enabled) return;
  auto text = ws::make_signal_text(ws::table_list_message(tables_.active_items()));
  broadcast_server_->set_table_list(text);
  broadcast_server_->broadcast(std::move(text));
}

// Only a text "tableId" counts: any other value clears the table's id.
strategy::ParseOutcome ProgStrategy::handle_tableconfig(std::string_view url, std::uint64_t length,
                                                        const boost::json::value& body) const {
  const auto name = strategy::text_at(body, "table_name");
  if (!name) return std::nullopt;
  std::optional<std::string> table_id;
  if (auto id = strategy::text_at(body, "tableId")) table_id.emplace(*id);

  const auto configured = tables_.configure(*name, table_id);
  if (!configured) {
    SORN_LOG_DEBUG(kLogTarget, "[Prog] tableconfig received for unknown table: {} (not in table_name.json)", *name);
    return std::nullopt;
  }
  SORN_LOG_INFO(kLogTarget, "[Prog] Table '{}' updated: table_id = {}, active = {} (was: {})", *name,
                debug_text(table_id), table_id.has_value(), configured->previously_active);
  broadcast_table_list();

  const auto table = tables_.find(*name);
  boost::json::object details(7);
  details.emplace("filter", "multitable");
  details.emplace("command", "tableconfig");
  details.emplace("table_name", *name);
  details.emplace("table_id", table_id ? boost::json::value(*table_id) : boost::json::value(nullptr));
  details.emplace("active", table && table->active);
  details.emplace("activated", configured->activated);
  details.emplace("table_info", table ? boost::json::value(table->to_json()) : boost::json::value(nullptr));
  return ws_result(url, length, std::move(details));
}

// Order information only: nothing is published.
strategy::ParseOutcome ProgStrategy::handle_tablesorder(std::string_view url, std::uint64_t length,
                                                        const boost::json::value& body) const {
  SORN_LOG_DEBUG(kLogTarget, "[Prog] handle_tablesorder called, payload type: {}", sorn::json::to_text(body));
  if (!body.is_array()) {
    SORN_LOG_WARN(kLogTarget, "[Prog] tablesorder payload is not an array: {}", sorn::json::to_text(body));
    return std::nullopt;
  }
  std::vector<std::string> ids;
  for (const auto& element : body.get_array())
    if (const auto* text = element.if_string()) ids.emplace_back(*text);
  SORN_LOG_INFO(kLogTarget, "[Prog] tablesorder received with {} table IDs", ids.size());
  {
    std::unique_lock lock(active_table_ids_mutex_);
    active_table_ids_ = ids;
  }
  SORN_LOG_INFO(kLogTarget, "[Prog] Active table IDs updated: {} tables (first 5: {})", ids.size(),
                std::vector<std::string>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(ids.size(), 5))));
  SORN_LOG_INFO(kLogTarget, "[Prog] tablesorder processed: {} table IDs stored (order info only)", ids.size());

  boost::json::array table_ids;
  for (auto& id : ids) table_ids.emplace_back(std::move(id));
  boost::json::object details(4);
  details.emplace("filter", "multitable");
  details.emplace("command", "tablesorder");
  details.emplace("count", table_ids.size());
  details.emplace("table_ids", std::move(table_ids));
  return ws_result(url, length, std::move(details));
}

}  // namespace sorn_lib::prog
