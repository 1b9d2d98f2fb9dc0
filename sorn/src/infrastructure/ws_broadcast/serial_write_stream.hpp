#pragma once
// The layer under a connection's WebSocket stream: reads pass through, and
// every write is written whole and alone, in the order the writes were
// started. The WebSocket stream writes its own frames through it (greeting,
// pongs, the close frame) while the connection's writer puts ready-framed
// batches of signal texts on the same socket: each write being a whole
// frame or a whole batch, their bytes never interleave.
//
// Single-threaded by contract: every operation runs on the connection's
// strand, which is also the stream's executor.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

namespace sorn_lib::infrastructure::ws_broadcast {

class SerialWriteStream {
 public:
  using next_layer_type = boost::beast::tcp_stream;
  using executor_type = next_layer_type::executor_type;

  explicit SerialWriteStream(boost::asio::ip::tcp::socket socket) : next_(std::move(socket)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  next_layer_type& next_layer() noexcept { return next_; }
  const next_layer_type& next_layer() const noexcept { return next_; }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  // Completes once every byte is written (or the write failed), after the
  // writes started before it.
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) {
          using Handler = decltype(handler);
          auto write = std::make_unique<Write<ConstBuffers, Handler>>(b, std::move(handler));
          if (busy_) {
            waiting_.push_back(std::move(write));
            return;
          }
          busy_ = true;
          write->start(*this);
        },
        token, buffers);
  }

 private:
  struct PendingWrite {
    virtual ~PendingWrite() = default;
    virtual void start(SerialWriteStream& stream) = 0;
  };

  template <class ConstBuffers, class Handler>
  struct Write final : PendingWrite {
    Write(const ConstBuffers& b, Handler h) : buffers(b), handler(std::move(h)) {}
    void start(SerialWriteStream& stream) override {
      auto executor = boost::asio::get_associated_executor(handler, stream.get_executor());
      boost::asio::async_write(
          stream.next_, buffers,
          boost::asio::bind_executor(executor, [&stream, h = std::move(handler)](
                                                   boost::system::error_code ec, std::size_t n) mutable {
            stream.start_next();
            std::move(h)(ec, n);
          }));
    }
    ConstBuffers buffers;
    Handler handler;
  };

  void start_next() {
    if (waiting_.empty()) {
      busy_ = false;
      return;
    }
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    next->start(*this);
  }

  next_layer_type next_;
  bool busy_ = false;
  std::deque<std::unique_ptr<PendingWrite>> waiting_;
};

// The WebSocket stream's teardown goes to the socket underneath.
inline void teardown(boost::beast::role_type role, SerialWriteStream& stream,
                     boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer().socket(), ec);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, SerialWriteStream& stream, TeardownHandler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer().socket(), std::forward<TeardownHandler>(handler));
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
