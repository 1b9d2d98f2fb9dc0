#include "sorn/src/storage/option_storage.hpp"

#include "common/core/utf8.hpp"
#include "common/log/log.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

namespace sorn_lib::storage {
namespace {

constexpr std::string_view kTarget = "sorn_lib::storage";
constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS strategy_options ("
    " strategy_id TEXT NOT NULL,"
    " option_key TEXT NOT NULL,"
    " option_value TEXT NOT NULL,"
    " updated_at TEXT DEFAULT CURRENT_TIMESTAMP,"
    " PRIMARY KEY (strategy_id, option_key))";

constexpr const char* kUpsert =
    "INSERT INTO strategy_options (strategy_id, option_key, option_value, updated_at) "
    "VALUES (?1, ?2, ?3, CURRENT_TIMESTAMP) "
    "ON CONFLICT(strategy_id, option_key) "
    "DO UPDATE SET option_value = ?3, updated_at = CURRENT_TIMESTAMP";

constexpr const char* kSelect = "SELECT option_key, option_value FROM strategy_options WHERE strategy_id = ?1";

// Finalizes on every path.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

int bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string column_text(sqlite3_stmt* stmt, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

void log_saved(std::string_view strategy_id, std::string_view key, std::string_view value) {
  SORN_LOG_DEBUG(kTarget, "[Storage] Saved option: {}::{} = {}", strategy_id, key, shorten_for_log(value));
}

}  // namespace

std::string shorten_for_log(std::string_view value) {
  constexpr std::size_t kLimit = 50;
  if (value.size() <= kLimit) return std::string(value);
  return fmt::format("{}...", sorn::prefix_within_bytes(value, kLimit));
}

sorn::Result<std::shared_ptr<OptionStorage>> OptionStorage::open(const std::filesystem::path& data_folder) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder, ec);
  if (ec) return sorn::fail(fmt::format("Failed to create data directory: {}", ec.message()));

  auto path = data_folder / "opta.db";
  SORN_LOG_INFO(kTarget, "[Storage] Opening database at {}", path.string());

  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return sorn::fail(fmt::format("Failed to open database: {}", message));
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  char* error = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    return sorn::fail(fmt::format("Failed to create table: {}", message));
  }

  SORN_LOG_INFO(kTarget, "[Storage] Database initialized successfully");
  return std::shared_ptr<OptionStorage>(new OptionStorage(db, std::move(path)));
}

OptionStorage::~OptionStorage() { sqlite3_close(db_); }

sorn::Result<void> OptionStorage::upsert_locked(std::string_view strategy_id, std::string_view option_key,
                                                std::string_view option_value) {
  Statement stmt;
  int rc = sqlite3_prepare_v2(db_, kUpsert, -1, &stmt.handle, nullptr);
  if (rc == SQLITE_OK) rc = bind_text(stmt.handle, 1, strategy_id);
  if (rc == SQLITE_OK) rc = bind_text(stmt.handle, 2, option_key);
  if (rc == SQLITE_OK) rc = bind_text(stmt.handle, 3, option_value);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt.handle);
  if (rc != SQLITE_DONE) return sorn::fail(fmt::format("Failed to save option: {}", sqlite3_errmsg(db_)));
  return sorn::success();
}

sorn::Result<void> OptionStorage::exec_locked(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    return sorn::fail(fmt::format("Failed to save option: {}", sqlite3_errmsg(db_)));
  return sorn::success();
}

sorn::Result<void> OptionStorage::save_option(std::string_view strategy_id, std::string_view option_key,
                                              std::string_view option_value) {
  std::lock_guard lock(mutex_);
  auto saved = upsert_locked(strategy_id, option_key, option_value);
  if (saved.ok()) log_saved(strategy_id, option_key, option_value);
  return saved;
}

sorn::Result<void> OptionStorage::save_options(std::string_view strategy_id,
                                               const std::vector<std::pair<std::string, std::string>>& options) {
  std::lock_guard lock(mutex_);
  if (auto begun = exec_locked("BEGIN IMMEDIATE"); !begun.ok()) return begun;
  for (const auto& [key, value] : options) {
    if (auto saved = upsert_locked(strategy_id, key, value); !saved.ok()) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return saved;
    }
  }
  if (auto committed = exec_locked("COMMIT"); !committed.ok()) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return committed;
  }
  for (const auto& [key, value] : options) log_saved(strategy_id, key, value);
  return sorn::success();
}

sorn::Result<std::map<std::string, std::string>> OptionStorage::load_options(std::string_view strategy_id) {
  std::lock_guard lock(mutex_);
  Statement stmt;
  if (sqlite3_prepare_v2(db_, kSelect, -1, &stmt.handle, nullptr) != SQLITE_OK)
    return sorn::fail(fmt::format("Failed to prepare statement: {}", sqlite3_errmsg(db_)));
  if (bind_text(stmt.handle, 1, strategy_id) != SQLITE_OK)
    return sorn::fail(fmt::format("Failed to query options: {}", sqlite3_errmsg(db_)));

  std::map<std::string, std::string> options;
  for (;;) {
    const int rc = sqlite3_step(stmt.handle);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return sorn::fail(fmt::format("Failed to read row: {}", sqlite3_errmsg(db_)));
    for (int column = 0; column < 2; ++column)
      if (sqlite3_column_type(stmt.handle, column) == SQLITE_NULL)
        return sorn::fail(fmt::format("Failed to read row: Invalid column type Null at index: {}", column));
    options.insert_or_assign(column_text(stmt.handle, 0), column_text(stmt.handle, 1));
  }
  SORN_LOG_DEBUG(kTarget, "[Storage] Loaded {} options for strategy '{}'", options.size(), strategy_id);
  return options;
}

}  // namespace sorn_lib::storage
