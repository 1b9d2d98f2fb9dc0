#include "sorn/src/prog/table_registry.hpp"

#include <mutex>

namespace sorn_lib::prog {

boost::json::object ProgTableInfo::to_json() const {
  boost::json::object out(4);
  out.emplace("key", key);
  out.emplace("name", name);
  out.emplace("table_id", table_id ? boost::json::value(*table_id) : boost::json::value(nullptr));
  out.emplace("active", active);
  return out;
}

std::size_t ProgTableRegistry::replace(const boost::json::object& tables) {
  std::unique_lock lock(mutex_);
  tables_.clear();
  for (const auto& [key, name] : tables) {
    const auto* text = name.if_string();
    tables_.insert_or_assign(std::string(key),
                             ProgTableInfo{std::string(key), text ? std::string(*text) : std::string(), {}, false});
  }
  return tables_.size();
}

std::optional<ProgTableRegistry::Configured> ProgTableRegistry::configure(
    std::string_view key, const std::optional<std::string>& table_id) {
  std::unique_lock lock(mutex_);
  auto it = tables_.find(key);
  if (it == tables_.end()) return std::nullopt;
  auto& table = it->second;
  Configured out{table.active, table_id.has_value() && !table.active};
  table.table_id = table_id;
  table.active = table_id.has_value();
  return out;
}

std::optional<ProgTableInfo> ProgTableRegistry::find(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = tables_.find(key);
  if (it == tables_.end()) return std::nullopt;
  return it->second;
}

std::string ProgTableRegistry::resolve_table_id(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = tables_.find(key);
  if (it != tables_.end() && it->second.table_id) return *it->second.table_id;
  return std::string(key);
}

std::vector<infrastructure::ws_broadcast::TableListItem> ProgTableRegistry::active_items() const {
  std::shared_lock lock(mutex_);
  std::vector<infrastructure::ws_broadcast::TableListItem> out;
  for (const auto& [key, table] : tables_)
    if (table.active) out.push_back({table.table_id.value_or(key), table.name});
  return out;
}

std::vector<ProgTableInfo> ProgTableRegistry::snapshot() const {
  std::shared_lock lock(mutex_);
  std::vector<ProgTableInfo> out;
  out.reserve(tables_.size());
  for (const auto& [key, table] : tables_) out.push_back(table);
  return out;
}

std::vector<std::string> ProgTableRegistry::remove_inactive() {
  std::unique_lock lock(mutex_);
  std::vector<std::string> removed;
  for (auto it = tables_.begin(); it != tables_.end();) {
    if (it->second.active) {
      ++it;
      continue;
    }
    removed.push_back(it->first);
    it = tables_.erase(it);
  }
  return removed;
}

}  // namespace sorn_lib::prog
