/*
 * Tests OptionStorage, which keeps per-strategy text options in opta.db under a data directory and
 * returns an error value instead of throwing. The fixture gives each test a fresh temporary
 * directory named after the test, plus raw SQLite connections that act as another process. The
 * tests cover round trip and upsert, persistence across opens, all-or-nothing batches, waiting for
 * and timing out on another connection's lock, a truncated file, the wording of each open failure,
 * the log lines, and shorten_for_log.
 */
#include "sorn/src/storage/option_storage.hpp"

#include "fixtures/log_capture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;
using sorn_lib::storage::OptionStorage;
using sorn_lib::storage::shorten_for_log;

class OptionStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("opt_store_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears whatever an earlier run of the same test left in the directory.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::shared_ptr<OptionStorage> open() {
    auto store = OptionStorage::open(dir_ / "data");
    EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error());
    // Returns nullptr on failure after recording the error text, so callers check the pointer
    // before use.
    return store.ok() ? *store : nullptr;
  }

  // A second connection, as another process would have.
  sqlite3* raw() {
    // The caller owns the handle and must close it. The 5000 ms busy timeout lets this connection
    // wait while the store holds a lock.
    sqlite3* db = nullptr;
    sqlite3_open((dir_ / "data" / "opta.db").c_str(), &db);
    sqlite3_busy_timeout(db, 5000);
    return db;
  }

  int count_rows(const std::string& where) {
    sqlite3* db = raw();
    sqlite3_stmt* stmt = nullptr;
    // The where clause is appended as raw SQL. Each count opens and closes its own connection.
    sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM strategy_options " + where).c_str(), -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
  }

  fs::path dir_;
};

TEST_F(OptionStorageTest, RoundTripKeepsTextsVerbatimAndUpsertsOneRowPerKey) {
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->path(), dir_ / "data" / "opta.db");

  // Stored through the API, this text comes back unchanged and the table survives it.
  const std::string hostile = "x'); DROP TABLE strategy_options; --";
  ASSERT_TRUE(store->save_option("evo", "udp_target_host", hostile).ok());
  ASSERT_TRUE(store->save_option("evo", "udp_port", "6001").ok());
  // Saving the same key again replaces the row, so udp_port ends as 6002 in a single row.
  ASSERT_TRUE(store->save_option("evo", "udp_port", "6002").ok());
  // An empty value is stored and loaded as an empty text.
  ASSERT_TRUE(store->save_option("evo", "automation_cron", "").ok());
  ASSERT_TRUE(store->save_option("no such strategy", "any key", "v").ok());

  auto loaded = store->load_options("evo");
  ASSERT_TRUE(loaded.ok());
  const std::map<std::string, std::string> expected{
      {"automation_cron", ""}, {"udp_port", "6002"}, {"udp_target_host", hostile}};
  EXPECT_EQ(*loaded, expected);
  EXPECT_EQ(count_rows("WHERE strategy_id = 'evo' AND option_key = 'udp_port'"), 1);
  // Every saved row carries an updated_at value.
  EXPECT_EQ(count_rows("WHERE updated_at IS NULL"), 0);

  // An unknown strategy gives success with an empty map, not an error.
  auto unknown = store->load_options("never seen");
  ASSERT_TRUE(unknown.ok());
  EXPECT_TRUE(unknown->empty());
}

TEST_F(OptionStorageTest, ExistingDatabaseKeepsItsRowsAcrossOpens) {
  // The first store is a temporary dropped after saving, so the reopen reads the row from the
  // file.
  ASSERT_TRUE(open()->save_option("prog", "udp_enabled", "true").ok());
  auto reopened = open();
  ASSERT_TRUE(reopened);
  auto loaded = reopened->load_options("prog");
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->at("udp_enabled"), "true");
}

TEST_F(OptionStorageTest, SaveOptionsIsAllOrNothing) {
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->save_option("evo", "udp_port", "6001").ok());
  sqlite3* db = raw();
  // The trigger, added from another connection, aborts any insert of the key 'bad'.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON strategy_options "
                         "WHEN NEW.option_key = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // The batch fails on its second entry, and the earlier 7000 is rolled back as well, so only 6001
  // remains. The error carries the trigger's message.
  auto failed = store->save_options("evo", {{"udp_port", "7000"}, {"bad", "x"}, {"udp_enabled", "true"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Failed to save option: refused");
  auto loaded = store->load_options("evo");
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, (std::map<std::string, std::string>{{"udp_port", "6001"}}));

  // The store is usable after the rollback.
  ASSERT_TRUE(store->save_options("evo", {{"udp_port", "7000"}, {"udp_enabled", "true"}}).ok());
  EXPECT_EQ(store->load_options("evo")->size(), 2u);
}

// The other connection holds an exclusive lock for 300 ms. The save waits it out and succeeds.
TEST_F(OptionStorageTest, WaitsForAnotherConnectionsLock) {
  auto store = open();
  ASSERT_TRUE(store);
  sqlite3* other = raw();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  auto saved = store->save_option("prog", "udp_port", "6005");
  // The thread is joined before its handle is closed, so the commit finishes first.
  release.join();
  sqlite3_close(other);
  EXPECT_TRUE(saved.ok()) << saved.error();
}

// Another process holds the database longer than the busy wait, then the
// file is cut in half: each failure is an error value, and what was stored
// is all there again once the lock is gone and the file is back.
TEST_F(OptionStorageTest, FaultsAreErrorsAndLoseNothingStored) {
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->save_options("evo", {{"udp_port", "7000"}, {"udp_enabled", "true"}}).ok());

  sqlite3* other = raw();
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Here the lock is never released during the save, so the store's wait ends with "database is
  // locked".
  auto locked = store->save_option("evo", "udp_port", "7100");
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error(), "Failed to save option: database is locked");
  auto locked_batch = store->save_options("evo", {{"udp_port", "7200"}, {"ws_broadcast_port", "9100"}});
  EXPECT_FALSE(locked_batch.ok());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Neither failed save changed anything stored.
  EXPECT_EQ(*store->load_options("evo"), (std::map<std::string, std::string>{{"udp_enabled", "true"}, {"udp_port", "7000"}}));
  ASSERT_TRUE(store->save_option("evo", "ws_broadcast_port", "9100").ok());
  // Closes the store, so the later byte copy holds everything written.
  store.reset();

  const auto file = dir_ / "data" / "opta.db";
  // Padding rows make the table span pages, so half the file loses some.
  {
    auto padded = open();
    ASSERT_TRUE(padded);
    // 64 rows of 500 bytes each, about 32 KB, spread over many pages.
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(padded->save_option("pad", "k" + std::to_string(i), std::string(500, 'p')).ok());
  }
  std::string whole;
  {
    std::ifstream in(file, std::ios::binary);
    // The whole file is kept in memory so it can be restored after truncation.
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  fs::resize_file(file, whole.size() / 2);
  // Either opening fails or reads and writes fail. Both outcomes are accepted; only the "Failed
  // to" phrase of any error is checked.
  if (auto damaged = OptionStorage::open(dir_ / "data"); damaged.ok()) {
    for (const char* id : {"evo", "pad"}) {
      auto loaded = (*damaged)->load_options(id);
      if (!loaded.ok()) EXPECT_TRUE(loaded.error().starts_with("Failed to ")) << loaded.error();
    }
    auto saved = (*damaged)->save_option("evo", "udp_port", "7300");
    if (!saved.ok()) EXPECT_TRUE(saved.error().starts_with("Failed to save option: ")) << saved.error();
  } else {
    EXPECT_TRUE(damaged.error().starts_with("Failed to ")) << damaged.error();
  }

  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
  // Removing any rollback journal left by the damaged session keeps SQLite from rolling it back
  // onto the restored file.
  fs::remove(dir_ / "data" / "opta.db-journal");
  auto back = open();
  ASSERT_TRUE(back);
  // The port saved after the lock was released is there, along with the two older rows.
  EXPECT_EQ(*back->load_options("evo"), (std::map<std::string, std::string>{
                                            {"udp_enabled", "true"}, {"udp_port", "7000"}, {"ws_broadcast_port", "9100"}}));
  EXPECT_EQ(back->load_options("pad")->size(), 64u);
}

TEST_F(OptionStorageTest, OpenFailuresCarryTheirPhrase) {
  fs::create_directories(dir_);
  {
    // A file sitting where the data directory should be makes directory creation fail.
    std::ofstream(dir_ / "data") << "a file, not a folder";
    auto store = OptionStorage::open(dir_ / "data");
    ASSERT_FALSE(store.ok());
    EXPECT_TRUE(store.error().starts_with("Failed to create data directory: ")) << store.error();
  }
  {
    fs::create_directories(dir_ / "notdb");
    // Opening succeeds on non-SQLite bytes; the error only appears at the first statement, table
    // creation.
    std::ofstream(dir_ / "notdb" / "opta.db") << std::string(4096, 'z');
    auto store = OptionStorage::open(dir_ / "notdb");
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error(), "Failed to create table: file is not a database");
  }
  {
    // A directory named opta.db fails at the open itself.
    fs::create_directories(dir_ / "dirdb" / "opta.db");
    auto store = OptionStorage::open(dir_ / "dirdb");
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error(), "Failed to open database: unable to open database file");
  }
}

TEST_F(OptionStorageTest, LogLines) {
  // Captures only the storage target, at debug.
  sorn_test::LogCapture capture("sorn_lib::storage=debug");
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->save_option("evo", "automation_workflow", std::string(60, 'w')).ok());
  ASSERT_TRUE(store->load_options("nobody").ok());

  // All of them under the store's own target.
  const auto lines = capture.messages("sorn_lib::storage");
  // Exactly four lines: the open path, initialisation, one save and one load.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "[Storage] Opening database at " + (dir_ / "data" / "opta.db").string());
  EXPECT_EQ(lines[1], "[Storage] Database initialized successfully");
  // The 60-character value is logged as its first 50 bytes followed by "...".
  EXPECT_EQ(lines[2], "[Storage] Saved option: evo::automation_workflow = " + std::string(50, 'w') + "...");
  EXPECT_EQ(lines[3], "[Storage] Loaded 0 options for strategy 'nobody'");
}

// Values of up to 50 bytes are shown whole; longer ones are cut to 50 bytes and "..." is added.
// When byte 50 falls inside a UTF-8 character, the cut moves back to that character's start.
TEST(ShortenForLog, CutsAtFiftyBytesWithoutSplittingACharacter) {
  const std::string hangul = "가";  // three bytes
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += hangul;  // 48 bytes
  struct Case {
    std::string value;
    std::string shown;
  } cases[] = {
      {std::string(50, 'a'), std::string(50, 'a')},
      {std::string(60, 'a'), std::string(50, 'a') + "..."},
      {"", ""},
      // Byte 50 falls inside the 17th character: the cut moves back to 48.
      {sixteen + hangul + hangul, sixteen + "..."},
      {"ab" + sixteen + hangul, "ab" + sixteen + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(shorten_for_log(c.value), c.shown) << c.value;
}

}  // namespace
