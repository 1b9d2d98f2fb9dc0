/*
 * Implements the loopback WebSocket client used by the server tests. Each operation passes its
 * async call to run(), which drives the client's private io_context up to a time limit. When the
 * limit runs out, run() closes the socket and reports timed_out. connect opens and connects the
 * TCP socket synchronously, then performs the WebSocket handshake to /signals through run(). The
 * free helpers probe ports with throwaway contexts.
 */
#include "test_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>

#include <thread>

namespace broadcast_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

// Binding to port 0 lets the system choose a port, and the acceptor closes when the function
// returns.
std::uint16_t free_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

bool connection_refused(std::uint16_t port) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
  // Success, a timeout or any other error all give false.
  return ec == asio::error::connection_refused;
}

TestClient::TestClient() : ws_(io_) {}

template <class Start>
boost::system::error_code TestClient::run(Start start, std::chrono::milliseconds limit) {
  std::optional<boost::system::error_code> result;
  // An earlier run() leaves the context stopped; without restart, run_for would return at once.
  io_.restart();
  start([&](boost::system::error_code ec, auto&&...) { result = ec; });
  io_.run_for(limit);
  // Closing the socket makes the pending operation finish with an error, and run() then drains it.
  // The handler still sets result, but the call reports timed_out.
  if (!result) {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    io_.restart();
    io_.run();
    return asio::error::timed_out;
  }
  return *result;
}

std::unique_ptr<TestClient> TestClient::connect(std::uint16_t port, const ClientOptions& options,
                                                std::string* error) {
  std::unique_ptr<TestClient> client(new TestClient());
  auto& socket = beast::get_lowest_layer(client->ws_).socket();
  boost::system::error_code ec;
  socket.open(tcp::v4(), ec);
  // The receive buffer is set before connect, since TCP fixes its window scaling when the
  // connection is set up.
  if (!ec && options.receive_buffer > 0)
    socket.set_option(asio::socket_base::receive_buffer_size(options.receive_buffer), ec);
  if (!ec) socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
  if (!ec) {
    const auto origin = options.origin;
    // The origin is captured by value; with no origin, no Origin header is sent.
    client->ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
      if (origin) req.set(beast::http::field::origin, *origin);
    }));
    // Beast calls this while a read handles control frames, so a pong is recorded only during a
    // later read. The pointer stays valid because the client is heap-allocated and owns ws_.
    client->ws_.control_callback([pongs = &client->pongs_](websocket::frame_type kind,
                                                           beast::string_view payload) {
      if (kind == websocket::frame_type::pong) pongs->emplace_back(payload.data(), payload.size());
    });
    ec = client->run(
        [&](auto done) {
          client->ws_.async_handshake("127.0.0.1:" + std::to_string(port), "/signals",
                                      std::move(done));
        },
        5s);
  }
  if (ec) {
    if (error) *error = ec.message();
    return nullptr;
  }
  return client;
}

std::unique_ptr<TestClient> TestClient::connect_when_listening(std::uint16_t port,
                                                               std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Each attempt uses default options. The deadline is checked only after a failed attempt, so
  // there is always at least one try, with 20 ms between tries.
  for (;;) {
    if (auto client = connect(port, {})) return client;
    if (std::chrono::steady_clock::now() > deadline) return nullptr;
    std::this_thread::sleep_for(20ms);
  }
}

std::optional<std::string> TestClient::read_text(std::chrono::milliseconds limit) {
  buffer_.clear();
  const auto ec = run([&](auto done) { ws_.async_read(buffer_, std::move(done)); }, limit);
  if (ec) return std::nullopt;
  return beast::buffers_to_string(buffer_.data());
}

bool TestClient::read_until_closed(std::chrono::milliseconds limit) {
  buffer_.clear();
  const auto ec = run([&](auto done) { ws_.async_read(buffer_, std::move(done)); }, limit);
  // Only a close frame from the server gives true; timeouts and other errors give false.
  return ec == websocket::error::closed;
}

websocket::close_reason TestClient::close_reason() const { return ws_.reason(); }

bool TestClient::send_text(const std::string& text) {
  // The text flag applies to this and every later write until it is changed.
  ws_.text(true);
  return !run([&](auto done) { ws_.async_write(asio::buffer(text), std::move(done)); }, 10s);
}

bool TestClient::send_binary(const std::string& bytes) {
  ws_.binary(true);
  return !run([&](auto done) { ws_.async_write(asio::buffer(bytes), std::move(done)); }, 10s);
}

bool TestClient::ping(const std::string& payload) {
  return !run([&](auto done) { ws_.async_ping(websocket::ping_data(payload.c_str()), std::move(done)); },
              5s);
}

}  // namespace broadcast_test
