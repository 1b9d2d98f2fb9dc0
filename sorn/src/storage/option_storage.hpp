#pragma once
// The option store: `opta.db` in the data folder, one table
// `strategy_options` (strategy_id, option_key) -> option_value text. The
// store knows nothing of strategies or types; it saves and returns text.
// One SQLite connection behind a mutex: one call runs at a time. Values are
// always bound as parameters. Errors are returned, never logged here.
#include "common/core/result.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace sorn_lib::storage {

class OptionStorage {
 public:
  // Creates the folder, opens (or creates) `opta.db` with a 5 s busy wait and
  // the table when missing. Errors: "Failed to create data directory: {}",
  // "Failed to open database: {}", "Failed to create table: {}".
  static sorn::Result<std::shared_ptr<OptionStorage>> open(const std::filesystem::path& data_folder);

  OptionStorage(const OptionStorage&) = delete;
  OptionStorage& operator=(const OptionStorage&) = delete;
  ~OptionStorage();

  // Upsert of one row. Error: "Failed to save option: {}".
  sorn::Result<void> save_option(std::string_view strategy_id, std::string_view option_key,
                                 std::string_view option_value);
  // Upserts of several rows in one transaction: all are saved or none.
  // Error: "Failed to save option: {}".
  sorn::Result<void> save_options(std::string_view strategy_id,
                                  const std::vector<std::pair<std::string, std::string>>& options);
  // Every saved row of the strategy. Errors: "Failed to prepare statement: {}",
  // "Failed to query options: {}", "Failed to read row: {}".
  sorn::Result<std::map<std::string, std::string>> load_options(std::string_view strategy_id);

  const std::filesystem::path& path() const { return path_; }

 private:
  OptionStorage(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
  sorn::Result<void> upsert_locked(std::string_view strategy_id, std::string_view option_key,
                                   std::string_view option_value);
  sorn::Result<void> exec_locked(const char* sql);

  std::mutex mutex_;  // guards db_: one statement at a time
  sqlite3* db_;
  std::filesystem::path path_;
};

inline sorn::Result<std::shared_ptr<OptionStorage>> open_option_storage(const std::filesystem::path& data_folder) {
  return OptionStorage::open(data_folder);
}

// The value as the debug line shows it: at most 50 bytes, cut back to a
// character boundary, then "...".
std::string shorten_for_log(std::string_view value);

}  // namespace sorn_lib::storage
