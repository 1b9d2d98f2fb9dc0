#pragma once
// The listening socket of one listener run. `close` may come from any thread
// (the server's stop) and takes effect before it returns: the port is free
// and new connections are refused at once, whatever the listener task is
// doing. Every use of the acceptor and of the retry timer is serialised by
// one mutex for that.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

namespace sorn_lib::infrastructure::ws_broadcast {

class ListeningSocket {
 public:
  explicit ListeningSocket(boost::asio::any_io_executor executor);

  // Binds 127.0.0.1:port and listens; operation_aborted when closed first.
  boost::system::error_code open(std::uint16_t port);

  // The next connection, its socket running on `connection_executor`.
  // operation_aborted once closed.
  boost::asio::awaitable<std::pair<boost::system::error_code, boost::asio::ip::tcp::socket>>
  accept(boost::asio::any_io_executor connection_executor);

  // Waits `length` before the next accept after a failed one; ends at once
  // when closed, so a stop is never held up by it.
  boost::asio::awaitable<void> pause(std::chrono::milliseconds length);

  void close();
  bool is_closed() const;

 private:
  mutable std::mutex mutex_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_timer_;
  bool closed_ = false;
};

}  // namespace sorn_lib::infrastructure::ws_broadcast
