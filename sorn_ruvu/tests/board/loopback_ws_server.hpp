#pragma once
// A loopback WebSocket server for the board's socket tests: plain or TLS,
// optionally answering the first N handshakes with a 302 redirect. It keeps
// every text it receives and can push frames or a Close to the newest client.
#include "board/test_certificate.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace board_test {

class LoopbackWsServer {
 public:
  struct Options {
    const TestCertificate* tls = nullptr;
    int redirects = 0;              // handshakes answered with 302
    std::string redirect_location;  // their Location header
  };

  LoopbackWsServer();
  explicit LoopbackWsServer(Options options);
  ~LoopbackWsServer();

  // Answers the next `count` handshakes with 302 to `location`.
  void redirect(int count, const std::string& location);

  std::uint16_t port() const;
  std::string url() const;  // ws://127.0.0.1:port/ (wss://localhost:port/ with TLS)

  bool wait_sessions(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
  bool wait_received(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
  bool wait_client_close(std::chrono::milliseconds limit = std::chrono::seconds(5));
  std::vector<std::string> received() const;
  // Payloads of the pong frames the clients sent, in order.
  bool wait_pongs(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
  std::vector<std::string> pongs() const;
  std::size_t sessions() const;
  std::size_t handshake_requests() const;  // every HTTP upgrade request, redirected ones included
  std::vector<std::string> request_hosts() const;    // Host header of each request
  std::vector<std::string> request_targets() const;  // request target ("/ws/quorl") of each request

  // Frames to the newest client; each returns when written.
  void send_text(const std::string& text);
  void send_binary(const std::string& data);
  void send_ping(const std::string& data);
  void close_newest();
  void drop_newest();  // closes the TCP connection without a Close frame
  // One message in two frames, the second sent after `pause`.
  void send_fragmented(const std::string& first, const std::string& second, std::chrono::milliseconds pause);

  struct State;

 private:
  // Coroutines on the server's thread hold a plain pointer: the state ends
  // with the server, after that thread, and the frames with its io_context.
  std::unique_ptr<State> state_;
};

}  // namespace board_test
