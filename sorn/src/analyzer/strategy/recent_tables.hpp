#pragma once
// Per-table state keyed by the table text a site sends. The site can name
// any number of tables, so at most `capacity` are kept: a new table beyond
// that drops the one updated longest ago, which for a live table is never
// long. Not locked: its owner holds its own lock around every call.
#include <cstddef>
#include <cstdint>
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

  // Replaces the table's value or adds the table.
  void put(std::string_view table_id, Value value) {
    if (auto it = slots_.find(table_id); it != slots_.end()) {
      it->second = Slot{std::move(value), ++clock_};
      return;
    }
    if (slots_.size() >= capacity_) drop_oldest();
    slots_.emplace(std::string(table_id), Slot{std::move(value), ++clock_});
  }

  // The table's value for a change, added empty when missing.
  Value& update(std::string_view table_id) {
    if (auto it = slots_.find(table_id); it != slots_.end()) {
      it->second.updated = ++clock_;
      return it->second.value;
    }
    if (slots_.size() >= capacity_) drop_oldest();
    return slots_.emplace(std::string(table_id), Slot{Value{}, ++clock_}).first->second.value;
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
  void clear() { slots_.clear(); }
  // Whether the table was kept.
  bool erase(std::string_view table_id) {
    auto it = slots_.find(table_id);
    if (it == slots_.end()) return false;
    slots_.erase(it);
    return true;
  }

 private:
  struct Slot {
    Value value;
    std::uint64_t updated;  // clock_ at the last put
  };

  // Linear, but only when a new table arrives at a full map.
  void drop_oldest() {
    auto oldest = slots_.begin();
    for (auto it = slots_.begin(); it != slots_.end(); ++it)
      if (it->second.updated < oldest->second.updated) oldest = it;
    if (oldest != slots_.end()) slots_.erase(oldest);
  }

  std::map<std::string, Slot, std::less<>> slots_;
  std::uint64_t clock_ = 0;
  std::size_t capacity_;
};

}  // namespace sorn_lib::analyzer::strategy
