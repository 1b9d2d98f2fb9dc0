#pragma once
// Table key -> whether the table is shuffling, behind its own lock. Entries
// are created by the first shuffle start or burned card and removed only
// when the site names more tables than are kept.
#include "sorn/src/analyzer/strategy/recent_tables.hpp"

#include <boost/json/object.hpp>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

class ShuffleStates {
 public:
  void set(std::string_view table_id, bool shuffling) {
    std::unique_lock lock(mutex_);
    flags_.put(table_id, shuffling);
  }

  // Every table with its flag.
  boost::json::object to_json() const {
    std::shared_lock lock(mutex_);
    boost::json::object out(flags_.size());
    flags_.for_each([&](const std::string& table_id, bool shuffling) { out.emplace(table_id, shuffling); });
    return out;
  }

 private:
  mutable std::shared_mutex mutex_;
  RecentTables<bool> flags_;
};

}  // namespace sorn_lib::analyzer::strategy
