// The game strategies' hot path (evo and prog): one captured game frame to
// the signal texts handed to the broadcast queue. "Capture" cases start from the DevTools event (the
// WebSocket capture's per-frame work, the strategy's parse and signals, the
// result kept in the store); "Parse" cases from the frame text.
#include "sorn/src/analyzer/websocket/handler.hpp"
#include "sorn/src/evo/evo_strategy.hpp"
#include "sorn/src/prog/prog_strategy.hpp"

#include "common/async/runtime.hpp"
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "support/evo_frames.hpp"
#include "support/loopback_port.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace {

namespace asio = boost::asio;
using sorn_lib::analyzer::strategy::PayloadData;

// Evo's page socket URL. Setup's kSocketUrl and parse_case both use it, so captured and directly
// parsed frames name the same socket.
constexpr std::string_view kUrl = sorn_bench::kEvoSocketUrl;
// ProgSetup's socket URL, used by its setup frames and as its kSocketUrl, so timed frames arrive
// on the socket the setup fed.
constexpr std::string_view kLobbyUrl = "wss://games.test/ws/lobby?JSESSIONID=s-1&multiTable=true";

// Builds a shoe frame with the given number of rounds. Winners cycle through eight entries, scores
// follow i%10 and (i+3)%10, and playerPair is true every 11th round. For example, i=11 gives
// winner "Tie", playerScore 1, bankerScore 4 and playerPair true.
std::string shoe_frame(int rounds) {
  std::string history;
  const char* winners[] = {"Banker", "Player", "Banker", "Tie", "Player", "Banker", "Banker", "Player"};
  for (int i = 0; i < rounds; ++i) {
    if (i) history += ',';
    history += R"({"winner":")" + std::string(winners[i % 8]) + R"(","natural":false,"playerScore":)" +
               std::to_string(i % 10) + R"(,"bankerScore":)" + std::to_string((i + 3) % 10) +
               R"(,"playerPair":)" + (i % 11 == 0 ? "true" : "false") + R"(,"bankerPair":false})";
  }
  // Uses the tableId that Setup makes known. The stats are fixed apart from gameCount.
  return R"({"type":"baccarat.encodedShoeState","args":{"tableId":"leqhceumaq6qfoug","history_v2":[)" + history +
         R"(],"stats":{"gameCount":)" + std::to_string(rounds) + R"(,"playerWins":20,"bankerWins":30,"ties":5,)"
         R"("playerPairs":2,"bankerPairs":3}}})";
}

// A strategy broadcasting on a free port (no client: the queue drops the
// texts once handed over, as with nobody connected).
struct Setup {
  // Declared first, so it is built before and destroyed after evo and capture, which take its
  // executor.
  sorn::async::Runtime runtime{1};
  sorn_lib::evo::EvoStrategy evo{runtime.executor()};
  sorn_lib::analyzer::websocket::WsHandler capture{runtime.executor()};

  Setup() {
    // The port and enabling go in two calls, port first, the same order the soak uses through the
    // driver.
    evo.set_options(boost::json::object{{"ws_broadcast_port", sorn_bench::free_loopback_port()}});
    evo.set_options(boost::json::object{{"ws_broadcast_enabled", true}});
    // Makes table leqhceumaq6qfoug known before any game frame that names it arrives.
    evo.handle_frame(kUrl, 0, "widget.availableTables",
                     *sorn::json::parse_value(R"({"availableTables":[{"tableId":"leqhceumaq6qfoug","tableName":"스피드 바카라 A"}]})"));
  }
  // Stops the strategy on its own runtime, waiting for it, while the members are still alive.
  ~Setup() { runtime.block_on(evo.stop()); }
  // kSocketUrl and strategy() give capture_case one interface over both setups.
  static constexpr std::string_view kSocketUrl = kUrl;
  sorn_lib::evo::EvoStrategy& strategy() { return evo; }
};

// The prog strategy with one live table and its game under way.
struct ProgSetup {
  sorn::async::Runtime runtime{1};
  sorn_lib::prog::ProgStrategy prog{runtime.executor()};
  sorn_lib::analyzer::websocket::WsHandler capture{runtime.executor()};

  ProgSetup() {
    prog.set_options(boost::json::object{{"ws_broadcast_port", sorn_bench::free_loopback_port()}});
    // Order of setup: the name map first, then the tableconfig linking SPEED_BACCARAT_3 to its
    // tableId, then game 8801234 at seq 1. The timed timer and statistic frames name the same
    // table and game with higher seq.
    prog.parse_http("table_name", "https://games.test/table_name.json",
                    PayloadData::from_text(R"({"game":{"SPEED_BACCARAT_3":"Speed Baccarat 3"}})"));
    for (auto frame : {R"({"tableconfig":{"table_name":"SPEED_BACCARAT_3","tableId":"spd3abcdef123"}})",
                       R"({"game":{"table":"SPEED_BACCARAT_3","id":"8801234","value":"8801234","seq":1}})"})
      prog.parse_ws("multitable", kLobbyUrl, PayloadData::from_text(frame));
  }
  ~ProgSetup() { runtime.block_on(prog.stop()); }
  static constexpr std::string_view kSocketUrl = kLobbyUrl;
  sorn_lib::prog::ProgStrategy& strategy() { return prog; }
};

// A timer tick at seq 2, following the setup's seq-1 game frame.
std::string timer_frame() {
  return R"({"timer":{"table":"SPEED_BACCARAT_3","id":"8801234","value":12,"seq":2,"time":1765700000000}})";
}

// A full bead plate: 12 columns of 6 cells, the big road beside it; the road
// data travels as a JSON text inside the frame.
std::string statistic_frame() {
  // Cells cycle with index (c*height+r)%8. For example, column 1, row 2 of a 6-high road gives
  // 8%8=0, "R".
  const char* cells[] = {"R", "B", "R", "G", "B", "R", "R", "B"};
  auto columns = [&](int count, int height) {
    boost::json::array road;
    for (int c = 0; c < count; ++c) {
      boost::json::array column;
      for (int r = 0; r < height; ++r) column.emplace_back(cells[(c * height + r) % 8]);
      road.emplace_back(std::move(column));
    }
    return road;
  };
  // The bead plate has 12x6=72 cells and the big road 20x3=60.
  const boost::json::object roads{{"beadPlate", columns(12, 6)}, {"bigRoad", columns(20, 3)}};
  const boost::json::object body{
      {"table", "SPEED_BACCARAT_3"}, {"value", sorn::json::to_text(roads)}, {"seq", 40}, {"time", 1765700000000}};
  return sorn::json::to_text(boost::json::object{{"statistic", body}});
}

// requestId "1234.56" matches capture_case's webSocketCreated event, so the frame is taken as that
// socket's.
sorn_lib::cdp::CdpEvent frame_event(const std::string& payload) {
  sorn_lib::cdp::CdpEvent event;
  event.method = "Network.webSocketFrameReceived";
  event.params = boost::json::object{{"requestId", "1234.56"},
                                     {"timestamp", 1234.5},
                                     {"response", {{"opcode", 1}, {"mask", false}, {"payloadData", payload}}}};
  event.session_id = "S1";
  return event;
}

template <class SetupType>
void capture_case(benchmark::State& state, const std::string& payload) {
  SetupType setup;
  auto& strategy = setup.strategy();
  sorn_lib::cdp::CdpEvent created;
  created.method = "Network.webSocketCreated";
  // Announces the socket once, before timing, under the same requestId, so every timed frame finds
  // it registered.
  created.params = boost::json::object{{"requestId", "1234.56"}, {"url", SetupType::kSocketUrl}};
  const auto event = frame_event(payload);
  // The result is looked at where the bridge looks at it (its parse_result
  // event), not copied out as the tests' form of the call does.
  std::size_t results = 0;
  // Counts results delivered to the sink; zero after the loop means no frame reached the strategy.
  const sorn_lib::analyzer::websocket::WsHandler::ResultSink count = [&results](const auto&) { ++results; };
  // The whole timed loop runs inside one coroutine given to block_on, so each frame costs one
  // co_await rather than one block_on.
  setup.runtime.block_on([&]() -> asio::awaitable<void> {
    co_await setup.capture.handle_event(created, "T", strategy);
    for (auto _ : state) {
      const bool handled = co_await setup.capture.handle_event(event, "T", strategy, count);
      benchmark::DoNotOptimize(handled);
    }
  }());
  // Reported after the loop, so the counting costs no check per frame.
  if (results == 0) state.SkipWithError("no frame reached the strategy");
}

// Calls parse_ws directly, with no event unpacking, registry or store. Wrapping the text in
// PayloadData stays inside the timing.
void parse_case(benchmark::State& state, const std::string& payload) {
  Setup setup;
  for (auto _ : state) {
    auto result = setup.evo.parse_ws("multitable", kUrl, PayloadData::from_text(payload));
    benchmark::DoNotOptimize(result);
  }
}

void BM_CaptureGameState(benchmark::State& state) { capture_case<Setup>(state, sorn_bench::evo_game_state_frame()); }
void BM_CaptureBalance(benchmark::State& state) { capture_case<Setup>(state, sorn_bench::evo_balance_frame()); }
void BM_CaptureShoe64(benchmark::State& state) { capture_case<Setup>(state, shoe_frame(64)); }
// Goal: median under 20 us.
void BM_CaptureProgTimer(benchmark::State& state) { capture_case<ProgSetup>(state, timer_frame()); }
void BM_CaptureProgStatistic72(benchmark::State& state) { capture_case<ProgSetup>(state, statistic_frame()); }
void BM_ParseGameState(benchmark::State& state) { parse_case(state, sorn_bench::evo_game_state_frame()); }
void BM_ParseShoe64(benchmark::State& state) { parse_case(state, shoe_frame(64)); }

// Microseconds per frame over 5 repetitions, reporting only aggregates such as the median.
BENCHMARK(BM_CaptureGameState)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureBalance)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureShoe64)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureProgTimer)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureProgStatistic72)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseGameState)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseShoe64)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
