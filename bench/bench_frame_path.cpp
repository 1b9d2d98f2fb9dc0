// One frame from the DevTools message text, as Chromium sends it, to the
// signal bytes handed to a client's socket: classification of the message,
// the WebSocket capture, the evo strategy and its broadcast, the result
// store and the parse_result event, then the signal server's writes. All of
// it runs on one io_context that this thread polls, so a figure ends when
// the writes have been handed to the kernel; a client on its own thread
// reads everything.
//
// "Read" cases take the reading side's road (the frame handled where it is
// read); "Queued" cases the event loop's (classification, then the
// dispatcher), which is also what builds without the reading side's road run.
#include "sorn/src/analyzer/strategy/strategy_manager.hpp"
#include "sorn/src/cdp/dispatch.hpp"
#include "sorn/src/cdp/event_handles.hpp"
#include "sorn/src/evo/evo_strategy.hpp"

#include "common/async/watch.hpp"
#include "common/json/reader.hpp"
#include "support/evo_frames.hpp"
#include "support/loopback_port.hpp"

#if __has_include("sorn/src/cdp/frame_tap.hpp")
#include "sorn/src/cdp/frame_tap.hpp"
#define SORN_BENCH_FRAME_TAP 1
#endif

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/serialize.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using sorn_lib::analyzer::strategy::StrategyManager;

constexpr std::string_view kUrl = sorn_bench::kEvoSocketUrl;
constexpr std::string_view kTable = "leqhceumaq6qfoug";

// The DevTools message as Chromium writes it: the frame's text escaped
// inside payloadData.
std::string devtools_text(const std::string& payload) {
  const boost::json::object message{
      {"method", "Network.webSocketFrameReceived"},
      {"params",
       {{"requestId", "1234.56"},
        {"timestamp", 81234.567891},
        {"response", {{"opcode", 1}, {"mask", false}, {"payloadData", payload}}}}},
      {"sessionId", "5F0C1B2A9D8E7F6A5B4C3D2E1F0A9B8C"}};
  return boost::json::serialize(message);
}

class CountingSink : public sorn::shell::EventSink {
 public:
  void emit(std::string_view, std::string payload) override { bytes += payload.size(); }
  std::size_t bytes = 0;
};

// A client of the signal server on its own thread, reading until closed.
class SignalClient {
 public:
  explicit SignalClient(std::uint16_t port)
      : thread_([this, port] {
          try {
            asio::io_context io;
            beast::websocket::stream<asio::ip::tcp::socket> ws(io);
            for (int attempt = 0;; ++attempt) {
              boost::system::error_code ec;
              ws.next_layer().connect({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
              if (!ec) break;
              if (attempt == 200) return;
              ws.next_layer().close();
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ws.handshake("127.0.0.1", "/");
            connected_ = true;
            beast::flat_buffer buffer;
            for (;;) {
              ws.read(buffer);
              messages_.fetch_add(1, std::memory_order_relaxed);
              buffer.clear();
            }
          } catch (const std::exception&) {
          }
        }) {}
  ~SignalClient() { thread_.detach(); }  // ends when the server closes the socket
  bool connected() const { return connected_; }
  std::size_t messages() const { return messages_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> connected_{false};
  std::atomic<std::size_t> messages_{0};
  std::thread thread_;
};

// evo active with its signal server on a free port, one table known, one
// followed page socket, one client connected.
struct FramePath {
  asio::io_context io{1};
  std::uint16_t port = sorn_bench::free_loopback_port();
  std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
  sorn_lib::cdp::EventHandles handles;
  std::unique_ptr<SignalClient> client;
  sorn::async::WatchPair<bool> stop = sorn::async::make_watch(io.get_executor(), false);
#ifdef SORN_BENCH_FRAME_TAP
  std::optional<sorn_lib::cdp::EventTap> tap;
#endif

  explicit FramePath(bool with_client) {
    const auto ex = io.get_executor();
    const std::uint16_t signal_port = port;
    StrategyManager::Factory factory = [ex, signal_port](std::string_view) {
      auto evo = std::make_unique<sorn_lib::evo::EvoStrategy>(ex);
      evo->set_options(boost::json::object{{"ws_broadcast_port", signal_port}});
      evo->set_options(boost::json::object{{"ws_broadcast_enabled", true}});
      evo->handle_frame(kUrl, 0, "widget.availableTables",
                        *sorn::json::parse_value(R"({"availableTables":[{"tableId":"leqhceumaq6qfoug","tableName":"스피드 바카라 A"}]})"));
      return evo;
    };
    handles.app = sink;
    handles.cdp_manager = sorn_lib::cdp::make_cdp_manager_slot(ex);
    handles.ws_handler = std::make_shared<sorn_lib::analyzer::websocket::WsHandler>(ex);
    handles.strategy_manager =
        std::make_shared<sorn::async::RwLock<StrategyManager>>(ex, StrategyManager(std::move(factory)));
    handles.pending_requests = std::make_shared<sorn_lib::cdp::PendingRequests>(ex);
    handles.target_manager = std::make_shared<sorn_lib::cdp_target::TargetManager>(ex);
    run([this]() -> asio::awaitable<void> {
      co_await handles.ws_handler->instance_manager()->register_ws_instance("1234.56", "T", std::string(kUrl),
                                                                            "multitable");
    }());
    if (with_client) {
      client = std::make_unique<SignalClient>(port);
      for (int i = 0; i < 2000 && !client->connected(); ++i) {
        io.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    settle();
  }

  ~FramePath() {
    run([this]() -> asio::awaitable<void> {
      auto manager = co_await handles.strategy_manager->write();
      co_await manager->strategy().stop();
    }());
  }

  void run(asio::awaitable<void> task) {
    asio::co_spawn(io, std::move(task), asio::detached);
    settle();
  }

  // Every handler that is ready, the signal server's writes included.
  void settle() {
    io.restart();
    while (io.poll() > 0) {
    }
  }
};

// Each frame a new version, as the site sends them (texts made before the
// timing starts).
std::vector<std::string> frame_texts(bool game_state) {
  std::vector<std::string> texts;
  if (!game_state) return {devtools_text(sorn_bench::evo_balance_frame())};
  for (int version = 7000; version < 7000 + (1 << 14); ++version)
    texts.push_back(devtools_text(sorn_bench::evo_game_state_frame(version)));
  return texts;
}

// range(0): signal clients connected (0: the texts are dropped unsent).
template <class Handle>
void frame_case(benchmark::State& state, bool game_state, Handle handle) {
  FramePath path(state.range(0) > 0);
  const auto texts = frame_texts(game_state);
  std::size_t next = 0;
  for (auto _ : state) {
    path.run(handle(path, texts[next]));
    if (++next == texts.size()) next = 0;
  }
  if (path.client) state.counters["client_messages"] = static_cast<double>(path.client->messages());
}

asio::awaitable<void> queued(FramePath& path, const std::string& text) {
  auto message = sorn_lib::cdp::parse_cdp_message(text);
  if (auto* event = std::get_if<sorn_lib::cdp::CdpEvent>(&*message))
    co_await sorn_lib::cdp::dispatch_cdp_event(std::move(*event), path.handles);
}

void BM_QueuedGameStateToSocket(benchmark::State& state) { frame_case(state, true, queued); }
void BM_QueuedBalanceToSocket(benchmark::State& state) { frame_case(state, false, queued); }

void cases(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_QueuedGameStateToSocket)->Apply(cases);
BENCHMARK(BM_QueuedBalanceToSocket)->Apply(cases);

#ifdef SORN_BENCH_FRAME_TAP
asio::awaitable<void> read_side(FramePath& path, const std::string& text) {
  if (!path.tap) path.tap = sorn_lib::cdp::received_frame_tap(path.handles, path.stop.receiver);
  auto message = sorn_lib::cdp::read_cdp_message(text);
  if (auto* event = std::get_if<sorn_lib::cdp::CdpEvent>(&*message)) co_await path.tap->handle(*event);
}

void BM_ReadGameStateToSocket(benchmark::State& state) { frame_case(state, true, read_side); }
void BM_ReadBalanceToSocket(benchmark::State& state) { frame_case(state, false, read_side); }

// Goal: median at or under 8 us.
BENCHMARK(BM_ReadGameStateToSocket)->Apply(cases);
BENCHMARK(BM_ReadBalanceToSocket)->Apply(cases);
#endif

}  // namespace

BENCHMARK_MAIN();
