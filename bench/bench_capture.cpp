// The capture path of one page frame: a Network.webSocketFrameReceived
// CdpEvent through the dispatcher, the WsHandler (registry lookup, activity,
// unpacking, message filter, PayloadData) to the active strategy, the result
// store and the parse_result event. The wrapping strategy only wraps the
// payload in a result, so it measures the capture's own cost; the analysing
// strategies (type_b, type_c) are measured on the same path with their
// defaults (goal: median under 60 us per frame).
//
// Reports frames per second (items_per_second) and microseconds per frame.
#include "common/async/runtime.hpp"
#include "common/shell/event_sink.hpp"
#include "sorn/src/analyzer/strategy/parse_strategy.hpp"
#include "sorn/src/analyzer/strategy/strategy_factory.hpp"
#include "sorn/src/analyzer/strategy/strategy_manager.hpp"
#include "sorn/src/cdp/dispatch.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace {

namespace strategy = sorn_lib::analyzer::strategy;
using sorn_lib::cdp::CdpEvent;

// Frames per timed iteration. Each iteration dispatches this many copies of one event, and
// run_frames divides the measured time by iterations times kBatch to get us_per_frame.
constexpr int kBatch = 1000;

// Counts parse_result emissions. run_frames only checks that the count is non-zero, which proves
// the frames got past the dispatcher to the strategy and the result store.
class CountingSink : public sorn::shell::EventSink {
 public:
  void emit(std::string_view, std::string) override { ++count; }
  // Atomic, so increments made while the runtime runs the dispatch and the read in run_frames need
  // no other lock.
  std::atomic<std::uint64_t> count{0};
};

// Follows "/game" sockets and answers every frame with its payload.
class WrappingStrategy : public strategy::ParseStrategy {
 public:
  std::string_view id() const override { return "bench"; }
  strategy::StrategyDefinition definition() const override { return {"bench", "bench"}; }
  strategy::OptionMap get_options() const override { return {}; }
  void set_options(strategy::OptionMap) override {}
  std::vector<strategy::FilterPattern> http_filters() const override { return {}; }
  // One pattern named "game" looking for "/game". kSocketUrl contains it, so Bench registers the
  // socket under the name "game".
  std::vector<strategy::FilterPattern> ws_filters() const override { return {strategy::FilterPattern("game", "/game")}; }
  std::optional<strategy::FilterMatch> match_http_filter(std::string_view) const override { return std::nullopt; }
  std::optional<strategy::FilterMatch> match_ws_filter(std::string_view url) const override {
    // Delegates to the shared matcher over ws_filters(), so the name Bench registers the socket
    // under is the one this strategy reports when it matches.
    return strategy::match_first_filter(ws_filters(), url, strategy::FilterKind::ws, "bench", "[Bench]");
  }
  strategy::ParseOutcome parse_http(std::string_view, std::string_view, const strategy::PayloadData&) const override {
    return std::nullopt;
  }
  strategy::ParseOutcome parse_ws(std::string_view, std::string_view url,
                                  const strategy::PayloadData& payload) const override {
    // The result carries the unpacked payload's JSON value, or null when the payload holds no
    // JSON, so no analysis cost enters the figure.
    return strategy::StrategyParseResult::ws("bench", url, 0,
                                             payload.json() ? payload.json()->value : boost::json::value(nullptr));
  }
  sorn::Result<boost::json::value> execute_command(std::string_view, const boost::json::value&) const override {
    return boost::json::value(nullptr);
  }
  std::vector<std::string_view> supported_commands() const override { return {}; }
};

// Gzips the text with zlib and base64-encodes the bytes, so the gzip case gives the capture's
// unpacking real work to do.
std::string gzip_base64(const std::string& text) {
  z_stream stream{};
  // Window bits of 16 plus MAX_WBITS ask zlib for a gzip header and trailer instead of a zlib
  // wrapper.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case compressed size, and 32 more bytes are added, so the single
  // deflate call with Z_FINISH has room to write the whole stream.
  std::string packed(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  // total_out is the number of compressed bytes written, so the buffer shrinks from the bound to
  // the real size.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Base64: each 3 bytes become 4 characters, and a last group of 1 or 2 bytes is padded with "=".
  // For 4 bytes, i=0 gives 4 characters; then i=3 has left=1 and gives 2 characters plus "==", 8
  // in all.
  for (std::size_t i = 0; i < packed.size(); i += 3) {
    const std::size_t left = packed.size() - i;
    // Bytes go in at bits 16, 8 and 0 of a 24-bit group, cast through unsigned char so values
    // above 127 do not sign-extend into the upper bits.
    std::uint32_t group = static_cast<unsigned char>(packed[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(packed[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(packed[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// A game-state frame of a realistic size (a table with its road).
std::string sample_frame() {
  std::string road;
  // 60 groups of three quoted entries make 180 strings in beadPlate; only the first group has no
  // leading comma.
  for (int i = 0; i < 60; ++i) road += std::string(i ? "," : "") + "\"B--\",\"R--\",\"G1-\"";
  return R"({"type":"baccarat.tableState","args":{"tableId":"BACCARAT_7","roundId":"r-123456","status":"BETTING",)"
         R"("timeLeft":12,"beadPlate":[)" + road + R"(],"players":131,"currency":"KRW"}})";
}

// About 2 KiB of JSON: a table list with nested records, found by type_c's
// default pattern "update".
std::string json_frame_2k() {
  std::string tables;
  // 18 table records, numbered 0 to 17, each with its own tableId and players count (100 to 117).
  for (int i = 0; i < 18; ++i)
    tables += std::string(i ? "," : "") + R"({"tableId":"BACCARAT_)" + std::to_string(i) +
              R"(","name":"Speed Baccarat","open":true,"limits":[1000,5000000],"players":)" + std::to_string(100 + i) + "}";
  return R"({"type":"widget.availableTables","event":"update","data":{"tables":[)" + tables + R"(]}})";
}

// About 2 KiB of mixed-case text that only the last default pattern finds,
// near its end: every pattern is tried on the whole lower-cased text.
std::string text_frame_2k() {
  // The 47-character phrase repeats until the text reaches 2000 characters. That takes 43 copies,
  // 2021 characters, and "MESSAGE" then ends it at 2028.
  std::string text;
  while (text.size() < 2000) text += "Table Seven Dealer Shuffles The Shoe And Deals ";
  return text + "MESSAGE";
}

// requestId "r1" and session "s1" are the ones prepare registers, so the registry lookup finds the
// socket. Opcode 1 is a WebSocket text frame.
CdpEvent frame_event(const std::string& payload) {
  boost::json::object response;
  response["opcode"] = 1;
  response["mask"] = false;
  response["payloadData"] = payload;
  boost::json::object params;
  params["requestId"] = "r1";
  params["timestamp"] = 123.5;
  params["response"] = std::move(response);
  CdpEvent event;
  event.method = "Network.webSocketFrameReceived";
  event.params = boost::json::value(std::move(params));
  event.session_id = "s1";
  return event;
}

using StrategyMaker = std::function<std::unique_ptr<strategy::ParseStrategy>()>;

struct Bench {
  explicit Bench(const StrategyMaker& make_strategy) {
    const auto ex = runtime.executor();
    handles.app = sink;
    handles.cdp_manager = sorn_lib::cdp::make_cdp_manager_slot(ex);
    handles.ws_handler = std::make_shared<sorn_lib::analyzer::websocket::WsHandler>(ex);
    handles.strategy_manager = std::make_shared<sorn::async::RwLock<strategy::StrategyManager>>(
        ex, strategy::StrategyManager([make_strategy](std::string_view) { return make_strategy(); }));
    handles.pending_requests = std::make_shared<sorn_lib::cdp::PendingRequests>(ex);
    handles.target_manager = std::make_shared<sorn_lib::cdp_target::TargetManager>(ex);
    // The socket is registered under the filter name its strategy matches it with.
    const auto filter = make_strategy()->match_ws_filter(kSocketUrl);
    // A separate strategy instance is made only to find the filter name; with no match the socket
    // is registered under an empty name. prepare finishes before any frame is timed.
    runtime.block_on(prepare(handles, filter ? filter->name : ""));
  }

  // Contains "/game", the text WrappingStrategy's single pattern looks for.
  static constexpr std::string_view kSocketUrl = "wss://h/game/multiwidget/";

  // Parameters are taken by value so the coroutine frame owns them. The order matters: map t1 to
  // session s1 first, then register socket r1 under t1, then mark it connected, so a frame on s1
  // with requestId r1 resolves to a live socket.
  static boost::asio::awaitable<void> prepare(sorn_lib::cdp::EventHandles h, std::string filter) {
    co_await h.target_manager->set_target_session("t1", "s1");
    co_await h.ws_handler->instance_manager()->register_ws_instance("r1", "t1", std::string(kSocketUrl), filter);
    co_await h.ws_handler->instance_manager()->mark_ws_connected("r1");
  }

  // Each frame is awaited before the next starts, so a batch measures 1000 sequential captures.
  // The references stay valid because block_on waits for the batch.
  static boost::asio::awaitable<void> dispatch_batch(const CdpEvent& event, const sorn_lib::cdp::EventHandles& h) {
    for (int i = 0; i < kBatch; ++i) co_await sorn_lib::cdp::dispatch_cdp_event(event, h);
  }

  // Declared first, so it is built before and destroyed after sink and handles.
  sorn::async::Runtime runtime{2};
  std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
  sorn_lib::cdp::EventHandles handles;
};

void run_frames(benchmark::State& state, const std::string& payload,
                const StrategyMaker& make_strategy = [] { return std::make_unique<WrappingStrategy>(); }) {
  Bench bench(make_strategy);
  const CdpEvent event = frame_event(payload);
  // Only the block_on calls are timed; building the Bench and the event stays out of us_per_frame.
  std::chrono::duration<double, std::micro> spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bench.runtime.block_on(Bench::dispatch_batch(event, bench.handles));
    spent += std::chrono::steady_clock::now() - start;
  }
  // For example, 5 iterations taking 300000 us in all give 5000 frames and 60 us per frame.
  const auto frames = static_cast<double>(state.iterations()) * kBatch;
  // Gives items_per_second, which here is frames per second.
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["us_per_frame"] = spent.count() / frames;
  if (bench.sink->count == 0) state.SkipWithError("no parse_result was emitted");
}

void BM_CapturePlainJsonFrame(benchmark::State& state) { run_frames(state, sample_frame()); }
// Same frame as the plain case, gzipped and base64-encoded, so the difference between the two is
// the unpacking cost.
void BM_CaptureGzipFrame(benchmark::State& state) { run_frames(state, gzip_base64(sample_frame())); }

// Each call of the returned maker creates a fresh strategy from the factory with the captured id,
// so the manager and Bench's filter lookup get separate instances.
StrategyMaker analyser(std::string id) {
  return [id] { return strategy::create_strategy(id); };
}
// Both strategies get the same two 2 KiB payloads, so JSON and text frames compare across type_b
// and type_c.
void BM_TypeBJsonFrame(benchmark::State& state) { run_frames(state, json_frame_2k(), analyser("type_b")); }
void BM_TypeBTextFrame(benchmark::State& state) { run_frames(state, text_frame_2k(), analyser("type_b")); }
void BM_TypeCJsonFrame(benchmark::State& state) { run_frames(state, json_frame_2k(), analyser("type_c")); }
void BM_TypeCTextFrame(benchmark::State& state) { run_frames(state, text_frame_2k(), analyser("type_c")); }

}  // namespace

// Milliseconds per iteration of 1000 frames equal microseconds per frame in value. UseRealTime
// reports wall-clock time instead of this thread's CPU time.
BENCHMARK(BM_CapturePlainJsonFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureGzipFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
// Repeated for the median of us_per_frame.
BENCHMARK(BM_TypeBJsonFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
// Five repetitions, reporting only aggregates such as mean and median, give the median
// us_per_frame to hold against the goal.
BENCHMARK(BM_TypeBTextFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TypeCJsonFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TypeCTextFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
