// Load on the signal server: N reader clients and one client that connects
// and never reads, while texts are broadcast at a fixed rate. Prints the
// throughput, the delivery latency to the readers (p50, p99, max), whether
// any reader lost a text, and what became of the stalled client (cut, or
// lagging with the oldest texts dropped).
//
//   signal_load [--clients 50] [--rate 2000] [--seconds 60]
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include "common/async/runtime.hpp"
#include "support/latency_summary.hpp"
#include "support/loopback_port.hpp"
#include "support/text_scan.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Settings {
  int clients = 50;
  int rate = 2000;
  int seconds = 60;
};

Settings read_arguments(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--clients") s.clients = value;
    else if (name == "--rate") s.rate = value;
    else if (name == "--seconds") s.seconds = value;
  }
  return s;
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// {"seq":N,"sent":T,"stype":"load",...} with some padding, about the size of
// a game-state signal.
std::string load_text(std::uint64_t seq) {
  return R"({"seq":)" + std::to_string(seq) + R"(,"sent":)" + std::to_string(now_ns()) +
         R"(,"stype":"load","table_id":"tbl1","game_id":"0123456789abcdef","value":"Banker"})";
}

std::uint64_t number_after(std::string_view text, std::string_view key) {
  return sorn_bench::number_after(text, key).value_or(0);
}

// One reader: counts texts in sequence order and records each latency.
struct Reader {
  explicit Reader(asio::io_context& io) : ws(io) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::uint64_t next = 0;  // the seq expected next; 0 until the first load text
  std::uint64_t received = 0;
  std::uint64_t lost = 0;
  std::vector<std::int64_t> latencies_ns;
  bool closed = false;

  void read() {
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      if (ec) {
        closed = true;
        return;
      }
      const std::string text = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      if (text.find(R"("stype":"load")") != std::string::npos) {
        const std::uint64_t seq = number_after(text, R"("seq":)");
        latencies_ns.push_back(now_ns() - static_cast<std::int64_t>(number_after(text, R"("sent":)")));
        if (next != 0 && seq > next) lost += seq - next;
        next = seq + 1;
        ++received;
      }
      read();
    });
  }
};

bool handshake(websocket::stream<beast::tcp_stream>& ws, std::uint16_t port, int receive_buffer) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    beast::error_code ec;
    auto& socket = beast::get_lowest_layer(ws).socket();
    if (socket.is_open()) socket.close(ec);
    socket.open(tcp::v4(), ec);
    if (receive_buffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receive_buffer), ec);
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (!ec) ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    if (!ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = read_arguments(argc, argv);
  sorn::async::Runtime runtime(2);
  auto server = sorn_lib::infrastructure::ws_broadcast::WsBroadcastServer::create(runtime.executor());
  const std::uint16_t port = sorn_bench::free_loopback_port();
  server->start(port);

  asio::io_context io;
  std::vector<std::unique_ptr<Reader>> readers;
  for (int i = 0; i < settings.clients; ++i) {
    auto reader = std::make_unique<Reader>(io);
    if (!handshake(reader->ws, port, 0)) {
      std::fprintf(stderr, "reader %d could not connect to 127.0.0.1:%u\n", i, port);
      return 1;
    }
    readers.push_back(std::move(reader));
  }
  // The stalled client: a small receive buffer, and no read until the end.
  asio::io_context stalled_io;
  websocket::stream<beast::tcp_stream> stalled(stalled_io);
  if (!handshake(stalled, port, 4096)) {
    std::fprintf(stderr, "the stalled client could not connect\n");
    return 1;
  }
  for (auto& reader : readers) reader->read();
  // Each reader has one read outstanding, so its handlers never overlap.
  std::vector<std::thread> reading;
  for (int i = 0; i < 4; ++i) reading.emplace_back([&io] { io.run(); });

  // Paced in 1 ms steps so a second's texts are spread over it.
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(settings.seconds);
  std::uint64_t sent = 0;
  for (auto tick = start; tick < end; tick += std::chrono::milliseconds(1)) {
    const auto elapsed = std::chrono::duration<double>(tick - start).count();
    const auto due = static_cast<std::uint64_t>(elapsed * settings.rate);
    while (sent < due) server->broadcast(load_text(++sent));
    std::this_thread::sleep_until(tick + std::chrono::milliseconds(1));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The readers drain what is still in flight.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  io.stop();
  for (auto& thread : reading) thread.join();

  std::vector<std::int64_t> all;
  std::uint64_t received = 0, lost = 0, short_of_last = 0;
  int closed = 0;
  for (auto& reader : readers) {
    received += reader->received;
    lost += reader->lost;
    if (reader->next != sent + 1) short_of_last += sent + 1 - reader->next;
    closed += reader->closed ? 1 : 0;
    all.insert(all.end(), reader->latencies_ns.begin(), reader->latencies_ns.end());
  }

  // What the stalled client finds once it reads: how many texts it still
  // gets, and the gaps among them.
  std::uint64_t stalled_got = 0, stalled_gaps = 0, stalled_next = 0;
  bool stalled_closed = false;
  beast::flat_buffer stalled_buffer;
  std::function<void()> read_stalled = [&] {
    stalled.async_read(stalled_buffer, [&](beast::error_code ec, std::size_t) {
      if (ec) {
        stalled_closed = ec != asio::error::operation_aborted;
        return;
      }
      const std::string text = beast::buffers_to_string(stalled_buffer.data());
      stalled_buffer.consume(stalled_buffer.size());
      if (text.find(R"("stype":"load")") != std::string::npos) {
        const auto seq = number_after(text, R"("seq":)");
        if (stalled_next != 0 && seq > stalled_next) stalled_gaps += seq - stalled_next;
        stalled_next = seq + 1;
        ++stalled_got;
      }
      read_stalled();
    });
  };
  read_stalled();
  // Whatever it still gets arrives at once; then the server is quiet.
  stalled_io.run_for(std::chrono::seconds(3));

  std::printf("signal_load: %d readers + 1 stalled, %d texts/s for %.1f s\n", settings.clients, settings.rate, seconds);
  std::printf("sent %llu texts (%.0f/s); delivered %llu to readers (%.0f/s)\n", static_cast<unsigned long long>(sent),
              sent / seconds, static_cast<unsigned long long>(received), received / seconds);
  const auto latency = sorn_bench::summarize_latencies(std::move(all));
  std::printf("latency to readers: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", latency.p50_ms, latency.p99_ms,
              latency.max_ms);
  std::printf("readers: lost %llu, short of the last %llu, closed %d\n", static_cast<unsigned long long>(lost),
              static_cast<unsigned long long>(short_of_last), closed);
  std::printf("stalled client: %s, then read %llu texts with %llu skipped between them\n",
              stalled_closed ? "cut by the server" : "kept", static_cast<unsigned long long>(stalled_got),
              static_cast<unsigned long long>(stalled_gaps));
  server->stop();
  runtime.stop();
  return lost == 0 && short_of_last == 0 && closed == 0 ? 0 : 1;
}
