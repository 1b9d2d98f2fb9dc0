#pragma once
// The live tables the game page's lobby offers: their records by table key,
// and the keys the last lobby frame excluded by name. Each collection has
// its own lock; the only nesting is tables, then filtered keys.
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_queue.hpp"

#include <boost/json/object.hpp>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::evo {

struct EvoTableInfo {
  std::string key;                      // the lobby's tableId
  std::string name;                     // its tableName (the key when first seen by subscription)
  std::optional<std::string> table_id;  // what signal messages carry for the table
  std::optional<std::string> vt_id;     // the lobby's vtId
  bool active = false;                  // while the page is subscribed

  boost::json::object to_json() const;
};

// Lobby names that are not plain baccarat tables.
bool is_excluded_table_name(std::string_view name);

// One lobby entry as the page reported it.
struct LobbyEntry {
  std::string table_id;
  std::string table_name;
  std::optional<std::string> vt_id;
};

class TableRegistry {
 public:
  struct Registered {
    std::size_t registered = 0;  // a repeated key counts each time
    std::size_t filtered = 0;
    std::vector<EvoTableInfo> records;  // every record after the rebuild, by name (stable)
    std::vector<infrastructure::ws_broadcast::TableListItem> active_items;
  };

  // Replaces every record with fresh inactive ones for the entries whose
  // names pass, and the filtered set with the keys of those that do not.
  Registered replace_from_lobby(const std::vector<LobbyEntry>& entries);

  // The activated record, or nullopt when the last lobby frame excluded
  // the key. `created` tells whether the key was new.
  struct Subscribed {
    EvoTableInfo record;
    bool created = false;
  };
  std::optional<Subscribed> subscribe(std::string_view key);
  // The deactivated record; nullopt when the key is unknown.
  std::optional<EvoTableInfo> unsubscribe(std::string_view key);

  // The record's table_id when it has one, else the key.
  std::string signal_table_id(std::string_view key) const;
  std::vector<infrastructure::ws_broadcast::TableListItem> active_items() const;
  // The "table_list" text of the active tables, built once and kept until
  // the registry changes.
  infrastructure::ws_broadcast::SignalText table_list_text() const;
  std::vector<EvoTableInfo> snapshot() const;
  // Removes the inactive records; their keys in map order.
  std::vector<std::string> remove_inactive();

 private:
  std::vector<infrastructure::ws_broadcast::TableListItem> active_items_locked() const;
  // Every change calls this under the write lock of the tables.
  void drop_list_text_locked();

  mutable std::shared_mutex tables_mutex_;
  std::map<std::string, EvoTableInfo, std::less<>> tables_;
  mutable std::shared_mutex filtered_mutex_;
  std::set<std::string, std::less<>> filtered_;
  // Taken only while the tables' lock is held, shared or not.
  mutable std::mutex list_text_mutex_;
  mutable infrastructure::ws_broadcast::SignalText list_text_;
};

}  // namespace sorn_lib::evo
