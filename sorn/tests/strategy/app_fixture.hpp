#pragma once
// A runtime, a fresh AppState and a temp data folder per test.
#include "sorn/src/app/app_state.hpp"

#include "common/async/runtime.hpp"
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/shell/command_router.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <future>
#include <memory>

namespace sorn_test {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("app_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    state_ = sorn_lib::app::app_state_new(runtime_.executor());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return runtime_.block_on(std::move(task));
  }
  void run(boost::asio::awaitable<void> task) { runtime_.block_on(std::move(task)); }

  // Runs a statement on opta.db through a connection of its own.
  void exec_on_store(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "data" / "opta.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  sorn::async::Runtime runtime_{2};
  std::shared_ptr<sorn_lib::app::AppState> state_;
  std::filesystem::path dir_;
};

// Invokes a command as the page does and waits (bounded) for its answer: the
// reply as written, or "error: " and the rejection text.
inline std::string call_command(sorn::shell::CommandRouter& router, std::string_view name, std::string_view args) {
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  router.invoke(name, sorn::json::parse_value(args)->as_object(), [answer](sorn::shell::Reply reply) {
    answer->set_value(reply.ok() ? sorn::json::to_text_in_order(*reply) : "error: " + reply.error());
  });
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "no answer";
  return future.get();
}

}  // namespace sorn_test
