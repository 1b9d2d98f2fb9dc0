#pragma once
// What a newly connected client is greeted with: the last "table_list",
// "balance" and "strategy_info" texts and the last "shoe" text of every
// table. Writers replace, readers copy a shared pointer out; each slot and
// the map has its own lock, held only for that copy or replacement.
#include "sorn/src/analyzer/strategy/recent_tables.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <shared_mutex>
#include <string_view>
#include <vector>

namespace sorn_lib::infrastructure::ws_broadcast {

class TextSlot {
 public:
  void set(SignalText text);
  SignalText get() const;  // null while never set

 private:
  mutable std::shared_mutex mutex_;
  SignalText text_;
};

// Table id -> last "shoe" text, for the tables updated most recently: the
// site names the tables, and every new client is greeted with all of them.
class SnapshotMap {
 public:
  void set(std::string_view table_id, SignalText text);
  std::vector<SignalText> copy() const;  // in table id order

 private:
  mutable std::shared_mutex mutex_;
  analyzer::strategy::RecentTables<SignalText> texts_;
};

struct KeptMessages {
  TextSlot table_list;
  TextSlot balance;
  TextSlot strategy_info;
  SnapshotMap snapshots;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
