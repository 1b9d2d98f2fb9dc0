#pragma once
// A real WebSocket client on loopback for the server tests. Every operation
// is bounded in time: it runs the client's own io_context for at most the
// given limit and gives up (closing the socket) when that runs out.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace broadcast_test {

using namespace std::chrono_literals;

// A port that was free a moment ago.
std::uint16_t free_port();

// True when a plain TCP connect to 127.0.0.1:port is refused.
bool connection_refused(std::uint16_t port);

struct ClientOptions {
  std::optional<std::string> origin;  // sent as the Origin header
  int receive_buffer = 0;             // SO_RCVBUF before connecting; 0 keeps the default
};

class TestClient {
 public:
  // Connects and completes the handshake; the error's text on failure.
  static std::unique_ptr<TestClient> connect(std::uint16_t port, const ClientOptions& options,
                                             std::string* error = nullptr);
  // Keeps trying for a while: the server binds after start() returns.
  static std::unique_ptr<TestClient> connect_when_listening(std::uint16_t port,
                                                            std::chrono::milliseconds limit = 5s);

  // The next text message; nullopt on a close, an error or the time limit.
  std::optional<std::string> read_text(std::chrono::milliseconds limit = 10s);
  // How the next read ended: true for the server's close frame.
  bool read_until_closed(std::chrono::milliseconds limit = 10s);
  // The close reason the server sent, once read_until_closed saw it.
  boost::beast::websocket::close_reason close_reason() const;

  bool send_text(const std::string& text);
  bool send_binary(const std::string& bytes);
  bool ping(const std::string& payload);
  std::vector<std::string> pongs() const { return pongs_; }

 private:
  TestClient();
  template <class Start>
  boost::system::error_code run(Start start, std::chrono::milliseconds limit);

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::vector<std::string> pongs_;
};

}  // namespace broadcast_test
