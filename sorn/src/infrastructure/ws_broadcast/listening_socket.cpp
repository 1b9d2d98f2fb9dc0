#include "sorn/src/infrastructure/ws_broadcast/listening_socket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace sorn_lib::infrastructure::ws_broadcast {

namespace asio = boost::asio;
using asio::ip::tcp;

ListeningSocket::ListeningSocket(asio::any_io_executor executor) : acceptor_(executor), retry_timer_(executor) {}

boost::system::error_code ListeningSocket::open(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  if (closed_) return asio::error::operation_aborted;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  boost::system::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  // As every listener on Unix does: a port left in TIME_WAIT by an earlier
  // run can be bound again at once.
  if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  }
  return ec;
}

asio::awaitable<std::pair<boost::system::error_code, tcp::socket>> ListeningSocket::accept(
    asio::any_io_executor connection_executor) {
  // The accept is started inside the initiation, under the mutex, so it
  // never overlaps a close from another thread.
  auto initiate = [this](auto handler, asio::any_io_executor socket_executor) {
    std::lock_guard lock(mutex_);
    if (closed_) {
      auto handler_executor = asio::get_associated_executor(handler, acceptor_.get_executor());
      asio::post(handler_executor,
                 [handler = std::move(handler), socket_executor]() mutable {
                   std::move(handler)(asio::error::operation_aborted, tcp::socket(socket_executor));
                 });
      return;
    }
    acceptor_.async_accept(socket_executor, std::move(handler));
  };
  auto token = asio::as_tuple(asio::use_awaitable);
  auto [ec, socket] =
      co_await asio::async_initiate<decltype(token), void(boost::system::error_code, tcp::socket)>(
          std::move(initiate), token, std::move(connection_executor));
  co_return std::pair{ec, std::move(socket)};
}

asio::awaitable<void> ListeningSocket::pause(std::chrono::milliseconds length) {
  // Started under the mutex like an accept, so a close either comes first
  // (no wait at all) or cancels it.
  auto initiate = [this, length](auto handler) {
    std::lock_guard lock(mutex_);
    if (closed_) {
      auto handler_executor = asio::get_associated_executor(handler, retry_timer_.get_executor());
      asio::post(handler_executor, [handler = std::move(handler)]() mutable {
        std::move(handler)(asio::error::operation_aborted);
      });
      return;
    }
    retry_timer_.expires_after(length);
    retry_timer_.async_wait(std::move(handler));
  };
  auto token = asio::as_tuple(asio::use_awaitable);
  co_await asio::async_initiate<decltype(token), void(boost::system::error_code)>(std::move(initiate), token);
}

void ListeningSocket::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_timer_.cancel();
}

bool ListeningSocket::is_closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
