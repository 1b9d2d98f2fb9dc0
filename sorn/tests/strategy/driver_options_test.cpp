// Options set through the driver survive a restart: the second run selects
// "evo" from what the first one stored, typed, and opta.db holds the texts.
#include "common/shell/testing/child_process.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;

// One driver process fed one request at a time: the driver runs task
// commands concurrently, so each request waits for the answer before it.
class Driver {
 public:
  explicit Driver(const std::string& data_home) : dir_(testing_::make_temp_dir("sorn-driver-io-")) {
    const std::string in = dir_ + "/in";
    ::mkfifo(in.c_str(), 0600);
    testing_::ProcessOptions options;
    options.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
    options.env = {{"XDG_DATA_HOME", data_home}, {"SORN_LOG", "info"}};
    options.stdin_path = in;
    options.stdout_path = dir_ + "/out";
    options.stderr_path = dir_ + "/err";
    // Opened read-write it never blocks (Linux); kept out of the child, so
    // closing it here is the child's end of input.
    input_ = ::open(in.c_str(), O_RDWR | O_CLOEXEC);
    auto child = testing_::ChildProcess::spawn(options);
    if (child.ok()) child_.emplace(std::move(*child));
  }
  ~Driver() {
    if (input_ >= 0) ::close(input_);
    child_.reset();
    std::filesystem::remove_all(dir_);
  }

  bool started() const { return child_.has_value() && input_ >= 0; }

  // Sends one request and waits (bounded) for its answer line.
  std::string call(int id, const std::string& cmd, const std::string& args) {
    if (!send(id, cmd, args)) return "write failed";
    return answer(id);
  }

  // Sends one request without waiting.
  bool send(int id, const std::string& cmd, const std::string& args) {
    const std::string line = R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args + "}\n";
    return ::write(input_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }

  // The answer line of request `id`, waiting (bounded) for it.
  std::string answer(int id) {
    const std::string prefix = R"({"id":)" + std::to_string(id) + ",";
    for (auto waited = 0ms; waited < 30s; waited += 20ms) {
      const std::string out = testing_::read_file(dir_ + "/out");
      if (auto at = out.find(prefix); at != std::string::npos) {
        auto end = out.find('\n', at);
        if (end != std::string::npos) return out.substr(at, end - at);
      }
      std::this_thread::sleep_for(20ms);
    }
    return "no answer";
  }

  // Ends the input; the driver runs its exit sequence and exits.
  std::optional<int> finish() {
    ::close(input_);
    input_ = -1;
    return child_->wait_for(30s);
  }

  std::string log() const { return testing_::read_file(dir_ + "/err"); }

 private:
  std::string dir_;
  int input_ = -1;
  std::optional<testing_::ChildProcess> child_;
};

std::vector<std::string> stored_rows(const std::string& db_path) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT strategy_id, option_key, option_value FROM strategy_options ORDER BY option_key",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "|" +
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + "|" +
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

TEST(DriverOptions, SelectionAfterRestartAppliesTheStoredOptions) {
  const std::string data_home = testing_::make_temp_dir("sorn-driver-data-");
  {
    Driver first(data_home);
    ASSERT_TRUE(first.started());
    EXPECT_EQ(first.call(1, "set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
    EXPECT_EQ(first.call(2, "set_strategy_options",
                         R"({"options":{"udp_port":6002,"udp_enabled":true,"automation_cron":"0 */5 * * * *",)"
                         R"("udp_target_host":"10.0.0.7","shoe_display_type":"beadPlate"}})"),
              R"({"id":2,"ok":null})");
    EXPECT_EQ(first.finish(), 0);
    EXPECT_NE(first.log().find("(from defaults)"), std::string::npos) << first.log();
  }

  EXPECT_EQ(stored_rows(data_home + "/com.sorn.app/data/opta.db"),
            (std::vector<std::string>{"evo|automation_cron|0 */5 * * * *", "evo|shoe_display_type|beadPlate",
                                      "evo|udp_enabled|true", "evo|udp_port|6002", "evo|udp_target_host|10.0.0.7"}));

  Driver second(data_home);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.call(1, "set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
  EXPECT_EQ(second.call(2, "get_strategy_options", "{}"),
            R"({"id":2,"ok":{"automation_concurrency":"skip_new","automation_cron":"0 */5 * * * *",)"
            R"("automation_enabled":false,"automation_workflow":"","shoe_display_type":"beadPlate",)"
            R"("udp_enabled":true,"udp_port":6002,"udp_target_host":"10.0.0.7",)"
            R"("ws_broadcast_enabled":false,"ws_broadcast_port":9001}})");
  EXPECT_EQ(second.finish(), 0);
  EXPECT_NE(second.log().find("[Command] Strategy 'evo' initialized with 5 options (from saved)"), std::string::npos)
      << second.log();
  std::filesystem::remove_all(data_home);
}

// Two selections sent back to back, without waiting: whichever ends up
// active runs with its own stored options, and the reading commands agree.
TEST(DriverOptions, SelectionsSentBackToBackKeepStrategyAndOptionsTogether) {
  const std::string data_home = testing_::make_temp_dir("sorn-driver-data-");
  Driver driver(data_home);
  ASSERT_TRUE(driver.started());
  // prog is active at start: its options are stored without starting its
  // signal server on the fixed port.
  ASSERT_EQ(driver.call(1, "set_strategy_options", R"({"options":{"ws_broadcast_enabled":false,"udp_port":6102}})"),
            R"({"id":1,"ok":null})");
  ASSERT_EQ(driver.call(2, "set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":2,"ok":"evo"})");
  ASSERT_EQ(driver.call(3, "set_strategy_options", R"({"options":{"udp_port":6101}})"), R"({"id":3,"ok":null})");

  int id = 10;
  for (int round = 0; round < 50; ++round) {
    const int evo = ++id, prog = ++id;
    ASSERT_TRUE(driver.send(evo, "set_parse_strategy", R"({"strategyId":"evo"})"));
    ASSERT_TRUE(driver.send(prog, "set_parse_strategy", R"({"strategyId":"prog"})"));
    ASSERT_EQ(driver.answer(evo), R"({"id":)" + std::to_string(evo) + R"(,"ok":"evo"})");
    ASSERT_EQ(driver.answer(prog), R"({"id":)" + std::to_string(prog) + R"(,"ok":"prog"})");
    const int active_id = ++id, options_id = ++id;
    const auto active = driver.call(active_id, "get_parse_strategy", "{}");
    const auto options = driver.call(options_id, "get_strategy_options", "{}");
    const bool is_evo = active == R"({"id":)" + std::to_string(active_id) + R"(,"ok":"evo"})";
    const bool is_prog = active == R"({"id":)" + std::to_string(active_id) + R"(,"ok":"prog"})";
    ASSERT_TRUE(is_evo || is_prog) << active;
    EXPECT_NE(options.find(is_evo ? R"("udp_port":6101)" : R"("udp_port":6102)"), std::string::npos)
        << "round " << round << ": " << active << " " << options;
  }
  EXPECT_EQ(driver.finish(), 0);
  std::filesystem::remove_all(data_home);
}

}  // namespace
