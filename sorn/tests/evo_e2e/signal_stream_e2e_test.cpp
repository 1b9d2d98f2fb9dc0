// The evo signal stream end to end: sorn-driver with the real Chromium on
// the fake game site, a signal client on the strategy's port.
#include "common/shell/testing/child_process.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/key_order.hpp"
#include "fixtures/ws_test_client.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace testing_ = sorn::shell::testing;
using namespace std::chrono_literals;
using broadcast_test::TestClient;
using Texts = std::vector<std::string>;

// The driver as a child process whose standard input stays open (a FIFO)
// until finish(), so commands can be sent one after the other.
class DriverSession {
 public:
  DriverSession() : dir_(testing_::make_temp_dir("sorn-evo-e2e-")) {
    const auto fifo = dir_ + "/in";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Close-on-exec: the driver must not hold a writer of its own input.
    input_ = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    testing_::ProcessOptions options;
    options.argv = {SORN_BINARY_DIR "/tools/sorn-driver/sorn-driver"};
    options.env = {{"XDG_DATA_HOME", dir_ + "/data"},
                   {"TMPDIR", dir_},
                   {"CHROME_PATH", SORN_FIXTURES_DIR "/chromium-headless"},
                   {"SORN_LOG", "sorn_lib::analyzer::strategy::evo=info,sorn_lib::infrastructure=info"}};
    options.stdin_path = fifo;
    options.stdout_path = dir_ + "/out";
    options.stderr_path = dir_ + "/err";
    auto child = testing_::ChildProcess::spawn(options);
    EXPECT_TRUE(child.ok());
    if (child.ok()) child_.emplace(std::move(*child));
  }
  ~DriverSession() { finish(); }

  // Sends one command and waits (bounded) for its answer line.
  std::string call(std::string_view command, std::string_view args) {
    const auto id = std::to_string(++last_id_);
    const auto line = R"({"id":)" + id + R"(,"cmd":")" + std::string(command) + R"(","args":)" + std::string(args) + "}\n";
    EXPECT_EQ(write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const auto prefix = R"({"id":)" + id + ",";
    for (int i = 0; i < 1200; ++i) {
      std::istringstream out(testing_::read_file(dir_ + "/out"));
      for (std::string answer; std::getline(out, answer);)
        if (answer.starts_with(prefix)) return answer;
      std::this_thread::sleep_for(50ms);
    }
    return "no answer to " + std::string(command);
  }

  // End of input: the driver runs its exit sequence.
  std::optional<int> finish() {
    if (input_ >= 0) close(std::exchange(input_, -1));
    if (!child_) return std::nullopt;
    auto code = child_->wait_for(60s);
    child_.reset();
    return code;
  }

  std::string errors() const { return testing_::read_file(dir_ + "/err"); }

 private:
  std::string dir_;
  int input_ = -1;
  int last_id_ = 0;
  std::optional<testing_::ChildProcess> child_;
};

sorn_test::FakeGameSite::Options evo_site() {
  auto state = [](std::string_view fields) {
    return R"({"type":"baccarat.gameState","args":{"tableId":"tbl1","gameId":"g1",)" + std::string(fields) + "}}";
  };
  sorn_test::FakeGameSite::Options site;
  site.frames = {R"({"type":"widget.availableTables","args":{"availableTables":[)"
                 R"({"tableId":"tbl1","tableName":"Speed Baccarat 1","vtId":"vt1"},)"
                 R"({"tableId":"tbl2","tableName":"로얄 바카라"}]}})"};
  site.reply_trigger = "widget.subscribeTable";
  site.after_reply = {
      {300ms, R"({"type":"balanceUpdated","args":{"balance":1000}})"},
      {0ms, R"({"type":"baccarat.newGame","args":{"tableId":"tbl1","gameId":"g1","gameNumber":"1-1"}})"},
      // Just over five seconds left: the closing-soon signal follows 300 ms later.
      {0ms, state(R"("dealing":"Idle","betting":"BetsOpen","timeRemaining":5300,"version":1)")},
      {1500ms, state(R"("dealing":"Idle","betting":"BetsClosed","version":2)")},
      {0ms, R"({"type":"baccarat.cardDealt","args":{"tableId":"tbl1","gameId":"g1","card":"KD","spot":"banker"}})"},
      {0ms, state(R"("dealing":"Finished","betting":"BetsClosed","gameData":{"result":{"winner":"Banker"}})")},
      {0ms, R"({"type":"baccarat.encodedShoeState","args":{"tableId":"tbl1","history_v2":[)"
            R"(["Player",false,8,2],["Banker",false,1,9],["Banker",true,0,9]]}})"},
      {0ms, state(R"("dealing":"Dealing","isBurning":true,"version":3)")},
      {0ms, R"({"type":"baccarat.cardBurned","args":{"tableId":"tbl1","card":"5S","version":4}})"},
  };
  return site;
}

constexpr std::string_view kListed =
    R"({"stype":"table_list","tables":[{"tid":"tbl1","title":"Speed Baccarat 1","tvid":"vt1"}]})";
constexpr std::string_view kBalance = R"({"balance":1000.0,"stype":"balance"})";
constexpr std::string_view kInfo = R"({"strategy":"evo","stype":"strategy_info","tags":{},"user_id":""})";
constexpr std::string_view kShoe =
    R"({"bead_plate":[["BN0","RN0","RN0","---","---","---"]],"big_road":[["PN0","---","---","---","---","---"],)"
    R"(["BN0","BN0","---","---","---","---"]],"shoe":"PBB","stype":"shoe","table_id":"tbl1"})";

// Suite named for the shared lock on the browser ports.
TEST(RealChrome, EvoScriptedTableReachesTheSignalClients) {
  sorn_test::FakeGameSite site(evo_site());
  DriverSession driver;
  const auto port = broadcast_test::free_port();
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":1,"ok":"evo"})");
  // The port first: enabling first would start on the previous port.
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_port":)" + std::to_string(port) + "}}"),
            R"({"id":2,"ok":null})");
  EXPECT_EQ(driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":true}})"),
            R"({"id":3,"ok":null})");
  auto client = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(client) << driver.errors();
  EXPECT_EQ(client->read_text(), R"({"stype":"table_list","tables":[]})");
  EXPECT_EQ(client->read_text(), kInfo);

  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  ASSERT_NE(launched.find(R"("success":true)"), std::string::npos) << launched << driver.errors();

  const Texts expected{std::string(kListed),
                       std::string(kBalance),
                       R"({"game_id":"g1","game_no":"1-1","stype":"new-game","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"betsopen","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"timer","table_id":"tbl1","value":"5"})",
                       R"({"game_id":"g1","stype":"betsclosingsoon","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"betsclosed","table_id":"tbl1"})",
                       R"({"game_id":"g1","stype":"gameresult","table_id":"tbl1","value":"Banker"})",
                       std::string(kShoe),
                       R"({"stype":"startshuffling","table_id":"tbl1"})",
                       R"({"stype":"endshuffling","table_id":"tbl1"})"};
  // Table lists repeat on every balance: the expected texts must appear as a
  // subsequence, in order.
  Texts seen;
  std::size_t matched = 0;
  while (matched < expected.size()) {
    auto text = client->read_text(30s);
    if (!text) break;
    seen.push_back(*text);
    if (*text == expected[matched]) ++matched;
  }
  EXPECT_EQ(matched, expected.size()) << "seen: " << ::testing::PrintToString(seen) << "\n" << driver.errors();

  // A later client is greeted with what the server keeps.
  auto late = TestClient::connect(port, {});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->read_text(), kListed);
  EXPECT_EQ(late->read_text(), kBalance);
  EXPECT_EQ(late->read_text(), kInfo);
  EXPECT_EQ(late->read_text(), kShoe);

  // The strategy's snapshot commands answer with keys ascending at every
  // depth, records included.
  for (const char* command : {R"({"command":"get_tables_snapshot"})", R"({"command":"get_game_history"})",
                              R"({"command":"get_table_game_history","params":{"table_id":"tbl1"}})",
                              R"({"command":"get_statistic_data"})",
                              R"({"command":"get_table_statistic","params":{"table_id":"tbl1"}})"}) {
    const auto answer = driver.call("execute_strategy_command", command);
    const auto parsed = boost::json::parse(answer);
    ASSERT_TRUE(parsed.as_object().contains("ok")) << answer;
    EXPECT_TRUE(parsed.at("ok").at("success").as_bool()) << answer;
    EXPECT_EQ(sorn_test::first_unsorted_object(parsed.at("ok")), "") << command << " " << answer;
  }

  // Selecting evo again: the old server closes its clients, the new
  // strategy serves the same port with the saved options.
  EXPECT_EQ(driver.call("set_parse_strategy", R"({"strategyId":"evo"})"), R"({"id":10,"ok":"evo"})");
  EXPECT_TRUE(client->read_until_closed(10s));
  auto fresh = TestClient::connect_when_listening(port, 10s);
  ASSERT_TRUE(fresh) << driver.errors();
  EXPECT_EQ(fresh->read_text(), R"({"stype":"table_list","tables":[]})");
  EXPECT_EQ(fresh->read_text(), kInfo);

  EXPECT_EQ(driver.finish(), 0) << driver.errors();
}

}  // namespace
