/*
 * Keeps table records in a key-ordered map and lobby-excluded keys in a set, each behind its own
 * shared mutex, plus a cached table_list text behind a third mutex. Every method that changes
 * records takes the tables' write lock and drops the cached text first, so the next
 * table_list_text call rebuilds it. replace_from_lobby resets both collections; subscribe refuses
 * keys the last lobby frame put in the filtered set.
 */
#include "sorn/src/evo/table_registry.hpp"

#include <algorithm>
#include <array>
#include <mutex>

namespace sorn_lib::evo {
namespace {

// Fragments searched for anywhere in a lobby name; any match excludes the table. The search
// compares raw UTF-8 bytes as a substring.
constexpr std::array<std::string_view, 18> kExcludedParts{
    "로얄",  "드래곤", "라이트닝", "번영의", "풍성한", "살롱",        "인슈어런스", "판탄",   "커미션",
    "엘리트", "컨트롤", "로투스",   "타이",   "힌디어", "일본어", "슈퍼 스피드", "스퀴즈", "바 바카라"};

boost::json::value optional_text(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

}  // namespace

boost::json::object EvoTableInfo::to_json() const {
  boost::json::object out(5);
  out.emplace("key", key);
  out.emplace("name", name);
  out.emplace("table_id", optional_text(table_id));
  out.emplace("vt_id", optional_text(vt_id));
  out.emplace("active", active);
  return out;
}

bool is_excluded_table_name(std::string_view name) {
  // These two names are excluded only on an exact match, so a longer name that merely starts with
  // one still passes unless it contains a listed fragment.
  if (name == "바카라 A" || name == "바카라 B") return true;
  return std::any_of(kExcludedParts.begin(), kExcludedParts.end(),
                     [&](std::string_view part) { return name.find(part) != std::string_view::npos; });
}

TableRegistry::Registered TableRegistry::replace_from_lobby(const std::vector<LobbyEntry>& entries) {
  {
    // The filtered lock is released before the tables lock is taken, so the only nesting stays
    // tables-then-filtered, as inside the loop.
    std::unique_lock lock(filtered_mutex_);
    filtered_.clear();
  }
  Registered out;
  std::unique_lock lock(tables_mutex_);
  drop_list_text_locked();
  tables_.clear();
  for (const auto& entry : entries) {
    if (is_excluded_table_name(entry.table_name)) {
      std::unique_lock filtered_lock(filtered_mutex_);
      filtered_.insert(entry.table_id);
      ++out.filtered;
      continue;
    }
    // Key and table_id both come from the entry's tableId; a repeated tableId overwrites the
    // earlier record but is still counted as registered.
    tables_.insert_or_assign(entry.table_id,
                             EvoTableInfo{entry.table_id, entry.table_name, entry.table_id, entry.vt_id, false});
    ++out.registered;
  }
  out.active_items = active_items_locked();
  out.records.reserve(tables_.size());
  for (const auto& [key, record] : tables_) out.records.push_back(record);
  lock.unlock();
  // Sorting the copies after unlocking keeps the lock short; stable_sort keeps key order among
  // equal names, so two tables named X with keys b and a come out a, then b.
  std::stable_sort(out.records.begin(), out.records.end(),
                   [](const EvoTableInfo& a, const EvoTableInfo& b) { return a.name < b.name; });
  return out;
}

std::optional<TableRegistry::Subscribed> TableRegistry::subscribe(std::string_view key) {
  {
    std::shared_lock lock(filtered_mutex_);
    // A key the last lobby frame excluded is refused even though no record exists for it.
    if (filtered_.contains(key)) return std::nullopt;
  }
  std::unique_lock lock(tables_mutex_);
  drop_list_text_locked();
  if (auto it = tables_.find(key); it != tables_.end()) {
    it->second.active = true;
    return Subscribed{it->second, false};
  }
  std::string owned(key);
  // A key never seen in a lobby frame gets a record whose name and table_id are the key itself,
  // with no vt_id, already active.
  auto [it, inserted] = tables_.emplace(owned, EvoTableInfo{owned, owned, owned, std::nullopt, true});
  return Subscribed{it->second, true};
}

std::optional<EvoTableInfo> TableRegistry::unsubscribe(std::string_view key) {
  std::unique_lock lock(tables_mutex_);
  auto it = tables_.find(key);
  if (it == tables_.end()) return std::nullopt;
  // The cached text is dropped only when a record is found; an unknown key leaves the cache as it
  // was.
  drop_list_text_locked();
  it->second.active = false;
  return it->second;
}

std::string TableRegistry::signal_table_id(std::string_view key) const {
  std::shared_lock lock(tables_mutex_);
  if (auto it = tables_.find(key); it != tables_.end() && it->second.table_id) return *it->second.table_id;
  return std::string(key);
}

std::vector<infrastructure::ws_broadcast::TableListItem> TableRegistry::active_items() const {
  std::shared_lock lock(tables_mutex_);
  return active_items_locked();
}

std::vector<infrastructure::ws_broadcast::TableListItem> TableRegistry::active_items_locked() const {
  std::vector<infrastructure::ws_broadcast::TableListItem> out;
  for (const auto& [key, record] : tables_)
    if (record.active) out.push_back({record.table_id.value_or(key), record.name, record.vt_id});
  return out;
}

infrastructure::ws_broadcast::SignalText TableRegistry::table_list_text() const {
  std::shared_lock lock(tables_mutex_);
  {
    std::lock_guard text_lock(list_text_mutex_);
    if (list_text_) return list_text_;
  }
  // Built under the read lock: no change can slip in before it is kept.
  auto text = infrastructure::ws_broadcast::make_signal_text(
      infrastructure::ws_broadcast::table_list_message(active_items_locked()));
  std::lock_guard text_lock(list_text_mutex_);
  list_text_ = text;
  return text;
}

void TableRegistry::drop_list_text_locked() {
  std::lock_guard text_lock(list_text_mutex_);
  list_text_.reset();
}

std::vector<EvoTableInfo> TableRegistry::snapshot() const {
  std::shared_lock lock(tables_mutex_);
  std::vector<EvoTableInfo> out;
  out.reserve(tables_.size());
  for (const auto& [key, record] : tables_) out.push_back(record);
  return out;
}

std::vector<std::string> TableRegistry::remove_inactive() {
  std::unique_lock lock(tables_mutex_);
  drop_list_text_locked();
  std::vector<std::string> removed;
  for (auto it = tables_.begin(); it != tables_.end();) {
    if (it->second.active) {
      ++it;
    } else {
      removed.push_back(it->first);
      // erase returns the next iterator, so the loop advances by itself only past kept records.
      it = tables_.erase(it);
    }
  }
  return removed;
}

}  // namespace sorn_lib::evo
