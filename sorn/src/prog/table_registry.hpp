#pragma once
// The lobby's baccarat tables: filled from the table name file, marked live
// (with their table id) by "tableconfig" frames. One reader-writer lock,
// taken for one short step at a time.
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"

#include <boost/json/object.hpp>

#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sorn_lib::prog {

struct ProgTableInfo {
  std::string key;                      // the key in the table name file
  std::string name;                     // its display name ("" when not a text)
  std::optional<std::string> table_id;  // from the last "tableconfig" for the key
  bool active = false;                  // that "tableconfig" carried a table id

  boost::json::object to_json() const;
};

class ProgTableRegistry {
 public:
  // Drops every table, then adds each member of `tables` (key -> name) as
  // an inactive table without id. Returns the new size.
  std::size_t replace(const boost::json::object& tables);

  struct Configured {
    bool previously_active = false;
    bool activated = false;  // an id was given and the table was not active
  };
  // Sets the table's id (none clears it) and its active flag; nullopt when
  // the key is unknown.
  std::optional<Configured> configure(std::string_view key, const std::optional<std::string>& table_id);

  std::optional<ProgTableInfo> find(std::string_view key) const;
  // The table's id when it has one, else the key itself.
  std::string resolve_table_id(std::string_view key) const;
  // One entry per active table: tid (its id, else its key) and title.
  std::vector<infrastructure::ws_broadcast::TableListItem> active_items() const;
  std::vector<ProgTableInfo> snapshot() const;
  // Removes the inactive tables; their keys in map order.
  std::vector<std::string> remove_inactive();

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, ProgTableInfo, std::less<>> tables_;
};

}  // namespace sorn_lib::prog
