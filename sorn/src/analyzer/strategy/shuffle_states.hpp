#pragma once
// Table key -> whether the table is shuffling, behind its own lock. Entries
// are created by the first shuffle start or burned card and never removed.
#include <boost/json/object.hpp>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::strategy {

class ShuffleStates {
 public:
  void set(std::string_view table_id, bool shuffling) {
    std::unique_lock lock(mutex_);
    if (auto it = flags_.find(table_id); it != flags_.end()) it->second = shuffling;
    else flags_.emplace(std::string(table_id), shuffling);
  }

  // Every table with its flag.
  boost::json::object to_json() const {
    std::shared_lock lock(mutex_);
    boost::json::object out(flags_.size());
    for (const auto& [table_id, shuffling] : flags_) out.emplace(table_id, shuffling);
    return out;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, bool, std::less<>> flags_;
};

}  // namespace sorn_lib::analyzer::strategy
