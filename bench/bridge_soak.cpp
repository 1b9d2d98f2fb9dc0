// Soak of the whole bridge: sorn-driver with the real Chromium on the fake
// game site, 50 tables at 5 frames a second each, the evo strategy
// broadcasting to one signal client. Prints the driver's resident memory
// every minute (and the signal texts read so far), then start, end and
// maximum.
//
//   bridge_soak [--minutes 30]
#include "fixtures/driver_session.hpp"
#include "fixtures/fake_game_site.hpp"
#include "fixtures/ws_test_client.hpp"
#include "support/evo_lobby.hpp"
#include "support/process_stats.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// 50 tables at 5 frames a second each put 250 frames a second through the driver.
constexpr int kTables = 50;
constexpr int kFramesPerSecond = 5;

// One game a second per table: new game, bets open, bets closed, a card,
// the result.
std::string frame(int table, long game, int step) {
  // Table and game ids shared by every frame of one game; the game id is "g" followed by the
  // second.
  const std::string ids =
      R"("tableId":")" + sorn_bench::evo_table_id(table) + R"(","gameId":"g)" + std::to_string(game) + R"(")";
  auto state = [&](std::string_view fields) {
    return R"({"type":"baccarat.gameState","args":{)" + ids + "," + std::string(fields) + "}}";
  };
  // Steps 0 to 4 make one game; step 4 and any higher step take the default. The winner is Player
  // when the game number divides by 3 (0, 3, 6), otherwise Banker.
  switch (step) {
    case 0: return R"({"type":"baccarat.newGame","args":{)" + ids + R"(,"gameNumber":")" + std::to_string(game) + R"("}})";
    case 1: return state(R"("dealing":"Idle","betting":"BetsOpen","timeRemaining":900,"version":1)");
    case 2: return state(R"("dealing":"Idle","betting":"BetsClosed","version":2)");
    case 3: return R"({"type":"baccarat.cardDealt","args":{)" + ids + R"(,"card":"KD","spot":"banker"}})";
    default:
      return state(R"("dealing":"Finished","betting":"BetsClosed","gameData":{"result":{"winner":")" +
                   std::string(game % 3 == 0 ? "Player" : "Banker") + R"("}})");
  }
}

sorn_test::FakeGameSite::Options soak_site(int minutes) {
  sorn_test::FakeGameSite::Options site;
  site.frames = {sorn_bench::available_tables_frame(kTables)};
  site.reply_trigger = "widget.subscribeTable";
  // Integer division: 1000/(50*5) gives a 4 ms gap before each frame, 250 frames a second in all.
  const auto gap = std::chrono::milliseconds(1000 / (kTables * kFramesPerSecond));
  // Every frame is built before the site starts. Each step goes to all 50 tables before the next
  // step, so 30 minutes give 1800*5*50 = 450000 frames.
  for (long second = 0; second < minutes * 60L; ++second)
    for (int step = 0; step < kFramesPerSecond; ++step)
      for (int t = 0; t < kTables; ++t) site.after_reply.push_back({gap, frame(t, second, step)});
  return site;
}

}  // namespace

int main(int argc, char** argv) {
  int minutes = 30;
  // i+1<argc ensures a value follows the flag. A non-numeric value gives atoi 0, which is raised
  // to 1.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--minutes") minutes = std::max(1, std::atoi(argv[i + 1]));

  sorn_test::FakeGameSite site(soak_site(minutes));
  sorn_test::DriverSession driver(
      "sorn_lib::analyzer::strategy::evo=info,sorn_lib::infrastructure=info,sorn_lib::cdp::event_loop=warn");
  const pid_t pid = driver.pid();
  const auto port = broadcast_test::free_port();
  // The strategy is chosen before its options are set, and the port is set before broadcasting is
  // enabled.
  driver.call("set_parse_strategy", R"({"strategyId":"evo"})");
  driver.call("set_strategy_options", R"({"options":{"ws_broadcast_port":)" + std::to_string(port) + "}}");
  driver.call("set_strategy_options", R"({"options":{"ws_broadcast_enabled":true}})");
  // Waits up to 10 s for the signal server to listen; an empty result or a zero pid ends the run.
  auto client = broadcast_test::TestClient::connect_when_listening(port, 10s);
  if (!client || pid == 0) {
    std::fprintf(stderr, "bridge_soak: the driver or its signal server did not start\n%s", driver.errors().c_str());
    return 1;
  }
  // Signal texts read so far, written by the reader thread and printed each minute.
  std::atomic<long> texts{0};
  std::atomic<bool> done{false};
  // A read that runs out of time closes the client: each waits long.
  std::thread reading([&] {
    while (!done && client->read_text(120s)) ++texts;
  });

  const auto launched = driver.call("launch_chrome", R"({"url":")" + site.lobby_url() + R"("})");
  if (launched.find(R"("success":true)") == std::string::npos) {
    std::fprintf(stderr, "bridge_soak: launch failed: %s\n%s", launched.c_str(), driver.errors().c_str());
    // done is set before join, but join still waits for the reader's current read, up to its 120
    // s.
    done = true;
    reading.join();
    return 1;
  }
  std::printf("bridge_soak: %d tables x %d frames/s for %d min; driver pid %d\n", kTables, kFramesPerSecond, minutes,
              pid);
  // Memory is sampled each minute after a 60 s sleep; peak keeps the largest sample, including the
  // start.
  const long start = sorn_bench::rss_kib(pid);
  long peak = start, last = start;
  std::printf("minute 0: RSS %ld KiB\n", start);
  for (int minute = 1; minute <= minutes; ++minute) {
    std::this_thread::sleep_for(60s);
    last = sorn_bench::rss_kib(pid);
    peak = std::max(peak, last);
    std::printf("minute %d: RSS %ld KiB, %ld signal texts so far\n", minute, last, texts.load());
    // Flushes so each line shows at once when stdout is piped.
    std::fflush(stdout);
  }
  done = true;
  reading.join();
  driver.call("close_chrome", "{}");
  const auto code = driver.finish();
  // With no exit code, -1 is printed, and the run exits 0 only when finish returned 0.
  std::printf("RSS start %ld KiB, end %ld KiB, max %ld KiB; driver exit %d\n", start, last, peak, code ? *code : -1);
  return code == 0 ? 0 : 1;
}
