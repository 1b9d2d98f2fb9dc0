#pragma once
// A blocking WebSocket client connection (client role: every frame sent is
// masked) over a plain or TLS stream. Not thread-safe: the owner serialises
// calls (the board keeps it behind a mutex).
//
// Reads never lose data: a read that runs out of time leaves its operation
// outstanding, and a later read() picks up the partly received message.
// Pings are answered with pongs inside read(); pongs never surface.
#include "common/core/result.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace sorn_ruvu_lib::net {

class WsClientSocket {
 public:
  enum class Stream { plain, tls };

  struct ReadOutcome {
    enum class Kind { text, binary, timeout, closed, failed };
    Kind kind = Kind::timeout;
    std::string data;  // the text frame, or the failure's description
  };

  struct Impl;
  explicit WsClientSocket(std::unique_ptr<Impl> impl);
  ~WsClientSocket();
  WsClientSocket(const WsClientSocket&) = delete;
  WsClientSocket& operator=(const WsClientSocket&) = delete;

  Stream stream() const;

  // How long read() waits for a message (the reader's 100 ms).
  void set_read_timeout(std::chrono::milliseconds limit);

  // Waits up to the read time-out for one whole message.
  ReadOutcome read();

  // Sends one Text message; a peer that takes no data within `limit` fails
  // the send. Errors are the client's descriptions ("IO error: ...").
  sorn::Result<void> send_text(std::string_view message,
                               std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Sends a Close frame without status code (failures ignored) and shuts the
  // connection down without waiting long for the peer's answer.
  void close();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorn_ruvu_lib::net
