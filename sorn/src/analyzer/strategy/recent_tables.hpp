#pragma once
// Per-table state keyed by the table text a site sends. The site can name
// any number of tables, so at most `capacity` are kept: a new table beyond
// that drops the one updated longest ago, which for a live table is never
// long. Every update is O(log n), a flood of new names included. Not locked:
// its owner holds its own lock around every call.
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace sorn_lib::analyzer::strategy {

// Far above any lobby's table count.
inline constexpr std::size_t kTablesKept = 1000;

template <class Value>
class RecentTables {
 public:
  explicit RecentTables(std::size_t capacity = kTablesKept) : capacity_(capacity) {}

  // The age list points into the map's nodes: a copy would point into the
  // original; a move keeps the nodes.
  RecentTables(const RecentTables&) = delete;
  RecentTables& operator=(const RecentTables&) = delete;
  RecentTables(RecentTables&&) = default;
  RecentTables& operator=(RecentTables&&) = default;

  // Replaces the table's value or adds the table.
  void put(std::string_view table_id, Value value) { update(table_id) = std::move(value); }

  // The table's value for a change, added empty when missing.
  Value& update(std::string_view table_id) {
    if (auto it = slots_.find(table_id); it != slots_.end()) {
      by_age_.splice(by_age_.end(), by_age_, it->second.age);
      return it->second.value;
    }
    if (slots_.size() >= capacity_) drop_oldest();
    auto it = slots_.emplace(std::string(table_id), Slot{}).first;
    it->second.age = by_age_.insert(by_age_.end(), &it->first);
    return it->second.value;
  }

  // nullptr when the table is not kept.
  const Value* find(std::string_view table_id) const {
    auto it = slots_.find(table_id);
    return it == slots_.end() ? nullptr : &it->second.value;
  }
  Value* find(std::string_view table_id) {
    return const_cast<Value*>(static_cast<const RecentTables&>(*this).find(table_id));
  }

  // fn(table_id, value) for each table in key order.
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (const auto& [table_id, slot] : slots_) fn(table_id, slot.value);
  }

  std::size_t size() const { return slots_.size(); }
  void clear() {
    slots_.clear();
    by_age_.clear();
  }
  // Whether the table was kept.
  bool erase(std::string_view table_id) {
    auto it = slots_.find(table_id);
    if (it == slots_.end()) return false;
    by_age_.erase(it->second.age);
    slots_.erase(it);
    return true;
  }

 private:
  // Table ids, the one updated longest ago first; map keys never move.
  using Ages = std::list<const std::string*>;

  struct Slot {
    Value value{};
    typename Ages::iterator age;
  };

  void drop_oldest() {
    if (by_age_.empty()) return;
    erase(*by_age_.front());
  }

  std::map<std::string, Slot, std::less<>> slots_;
  Ages by_age_;
  std::size_t capacity_;
};

}  // namespace sorn_lib::analyzer::strategy
