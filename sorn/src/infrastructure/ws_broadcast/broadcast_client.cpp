#include "sorn/src/infrastructure/ws_broadcast/broadcast_client.hpp"

#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "sorn/src/infrastructure/ws_broadcast/origin_policy.hpp"
#include "sorn/src/infrastructure/ws_broadcast/serial_write_stream.hpp"
#include "sorn/src/infrastructure/ws_broadcast/signal_messages.hpp"
#include "sorn/src/infrastructure/ws_broadcast/text_frames.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <optional>
#include <string_view>

namespace sorn_lib::infrastructure::ws_broadcast {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using namespace asio::experimental::awaitable_operators;
using WebSocket = websocket::stream<SerialWriteStream>;

constexpr auto kHandshakeTimeout = std::chrono::seconds(10);
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr std::size_t kMaxRequestHeader = 16 * 1024;
constexpr std::size_t kMaxClientMessage = 1024 * 1024;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// One client's state, shared by the reading half, the writing half and the
// stop watch. All run on the connection's strand, so no lock is needed.
struct Connection {
  Connection(asio::ip::tcp::socket socket, std::string peer_address,
             std::shared_ptr<ClientOutbox> client_outbox, ConnectionContext shared)
      : ws(std::move(socket)),
        ended(ws.get_executor(), std::chrono::steady_clock::time_point::max()),
        peer(std::move(peer_address)),
        outbox(std::move(client_outbox)),
        context(std::move(shared)) {}

  // Wakes the other halves' waits, now and later.
  void end() {
    ended.expires_at(std::chrono::steady_clock::time_point::min());
    outbox->end();
  }
  // Ends the connection without a close frame: pending reads and writes fail.
  void abort() {
    end();
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
  }
  bool has_ended() const { return ended.expiry() == std::chrono::steady_clock::time_point::min(); }

  WebSocket ws;
  asio::steady_timer ended;
  bool closing = false;  // the server sent its close frame
  std::string peer;
  std::shared_ptr<ClientOutbox> outbox;
  ConnectionContext context;
};

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// Reads the upgrade request itself, so the Origin can be checked before
// anything is accepted. A failure is returned as its text.
asio::awaitable<std::optional<std::string>> accept_handshake(WebSocket& ws) {
  auto& stream = ws.next_layer().next_layer();
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(kMaxRequestHeader);
  stream.expires_after(kHandshakeTimeout);
  auto [read_ec, read_bytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
  if (read_ec) co_return read_ec.message();
  auto request = parser.release();

  if (const auto origin = request.find(http::field::origin);
      origin != request.end() && !is_allowed_origin(view(origin->value()))) {
    http::response<http::string_body> refusal{http::status::forbidden, request.version()};
    refusal.set(http::field::connection, "close");
    refusal.prepare_payload();
    co_await http::async_write(stream, refusal, use_tuple);
    co_return "origin not allowed: " + std::string(view(origin->value()));
  }

  stream.expires_never();
  ws.set_option(websocket::stream_base::timeout{kHandshakeTimeout, websocket::stream_base::none(),
                                                false});
  ws.read_message_max(kMaxClientMessage);
  // One message, one frame: clients may expect exactly that.
  ws.auto_fragment(false);
  ws.text(true);
  auto [accept_ec] = co_await ws.async_accept(request, use_tuple);
  if (accept_ec) co_return accept_ec.message();
  co_return std::nullopt;
}

asio::awaitable<boost::system::error_code> send_text(WebSocket& ws, const std::string& text) {
  auto [ec, written] = co_await ws.async_write(asio::buffer(text), use_tuple);
  co_return ec;
}

// Table list, balance, strategy info, then every table's shoe; each slot is
// copied out before its send. False when a send failed.
asio::awaitable<bool> send_greeting(Connection& c) {
  const KeptMessages& kept = *c.context.kept;
  if (const auto text = kept.table_list.get()) {
    if (const auto ec = co_await send_text(c.ws, *text)) {
      SORN_LOG_WARN(kLogTarget, "[WsBroadcast] Failed to send table_list to {}: {}", c.peer,
                    ec.message());
      co_return false;
    }
  }
  if (const auto text = kept.balance.get()) {
    if (const auto ec = co_await send_text(c.ws, *text)) {
      SORN_LOG_WARN(kLogTarget, "[WsBroadcast] Failed to send balance to {}: {}", c.peer,
                    ec.message());
      co_return false;
    }
  }
  if (const auto text = kept.strategy_info.get()) {
    if (const auto ec = co_await send_text(c.ws, *text)) {
      SORN_LOG_WARN(kLogTarget, "[WsBroadcast] Failed to send strategy_info to {}: {}", c.peer,
                    ec.message());
      co_return false;
    }
    SORN_LOG_INFO(kLogTarget, "[WsBroadcast] strategy_info sent to {}", c.peer);
  } else {
    SORN_LOG_WARN(kLogTarget, "[WsBroadcast] strategy_info is empty (not set yet) for {}", c.peer);
  }
  for (const auto& text : kept.snapshots.copy()) {
    if (const auto ec = co_await send_text(c.ws, *text)) {
      SORN_LOG_WARN(kLogTarget, "[WsBroadcast] Failed to send snapshot to {}: {}", c.peer,
                    ec.message());
      co_return false;
    }
  }
  co_return true;
}

asio::awaitable<void> serve_request(Connection& c, std::string text) {
  auto message = read_client_message(text);
  if (!message) co_return;
  switch (message->kind) {
    case ClientMessage::Kind::msg:
      c.context.signals->send(make_signal_text(sorn::json::to_text(message->data)));
      SORN_LOG_DEBUG(kLogTarget, "[WsBroadcast] Client {} msg broadcast", c.peer);
      break;
    case ClientMessage::Kind::bet: {
      // Waits for room in the queue, but not past the end of the connection.
      const auto outcome =
          co_await (c.context.bets.send(std::move(message->data)) || c.ended.async_wait(use_tuple));
      if (outcome.index() == 0)
        SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Client {} bet request forwarded", c.peer);
      break;
    }
  }
}

// The reading half: client requests until the client closes or reading fails.
// Pings are answered by the stream itself, with the same payload.
asio::awaitable<void> read_requests(Connection& c) {
  beast::flat_buffer buffer;
  while (!c.has_ended()) {
    auto [ec, size] = co_await c.ws.async_read(buffer, use_tuple);
    if (ec) {
      if (c.has_ended() || c.closing) break;
      if (ec == websocket::error::closed || ec == asio::error::eof)
        SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Client {} disconnected", c.peer);
      else
        SORN_LOG_DEBUG(kLogTarget, "[WsBroadcast] Read error from {}: {}", c.peer, ec.message());
      break;
    }
    if (c.ws.got_text()) co_await serve_request(c, beast::buffers_to_string(buffer.data()));
    buffer.consume(buffer.size());
  }
  c.end();
}

// A close frame without code or reason, written from this (the writing) side.
asio::awaitable<void> close_from_server(Connection& c) {
  c.closing = true;
  co_await c.ws.async_close(websocket::close_reason{}, use_tuple);
}

// Texts that waited together go out in one write, each its own message.
asio::awaitable<boost::system::error_code> send_texts(Connection& c, TextFrames& frames,
                                                      const std::vector<SignalText>& texts) {
  // After the client's close frame was answered nothing more may be sent.
  if (!c.ws.is_open()) co_return websocket::error::closed;
  frames.assign(texts);
  auto [ec, written] = co_await c.ws.next_layer().async_write_some(frames.buffers(), use_tuple);
  co_return ec;
}

// The writing half: every signal text in order, until stop, a failed send or
// the end of the connection.
asio::awaitable<void> write_signals(Connection& c) {
  TextFrames frames;
  for (;;) {
    auto batch = co_await c.outbox->next(kTextsPerWrite);
    if (batch.ended) break;
    if (batch.stop) {
      co_await close_from_server(c);
      break;
    }
    if (batch.skipped != 0)
      SORN_LOG_WARN(kLogTarget, "[WsBroadcast] Client {} lagged, skipped {} messages", c.peer,
                    batch.skipped);
    if (batch.texts.empty()) continue;
    if (const auto ec = co_await send_texts(c, frames, batch.texts)) {
      if (!c.has_ended())
        SORN_LOG_DEBUG(kLogTarget, "[WsBroadcast] Send to {} failed: {}", c.peer, ec.message());
      c.abort();  // ends the read still outstanding on the broken stream
      break;
    }
    c.outbox->written();
  }
  c.end();
}

// The stop, watched once per connection. A client that takes nothing keeps
// a write pending for ever (in the greeting or the stream), and the writing
// half never gets to its close frame: after a stop such a connection gets a
// few seconds, then its socket is closed under it.
asio::awaitable<void> enforce_stop(Connection& c) {
  if (!co_await c.outbox->stopped()) co_return;
  asio::steady_timer grace(c.ws.get_executor(), kStopGrace);
  const auto outcome = co_await (grace.async_wait(use_tuple) || c.ended.async_wait(use_tuple));
  if (outcome.index() == 0) c.abort();
}

// The greeting, then both halves; false when the greeting failed.
asio::awaitable<bool> greet_and_serve(Connection& c) {
  const bool greeted = co_await send_greeting(c);
  if (greeted) co_await (read_requests(c) && write_signals(c));
  c.end();  // releases enforce_stop
  co_return greeted;
}

// Takes the outbox out of the fanout however the handler ends.
struct LeaveFanout {
  ~LeaveFanout() { signals->leave(*outbox); }
  std::shared_ptr<SignalFanout> signals;
  std::shared_ptr<ClientOutbox> outbox;
};

}  // namespace

asio::awaitable<void> handle_broadcast_client(asio::ip::tcp::socket socket, std::string peer,
                                              std::shared_ptr<ClientOutbox> outbox,
                                              ConnectionContext context) {
  const LeaveFanout leave{context.signals, outbox};
  Connection c(std::move(socket), std::move(peer), std::move(outbox), std::move(context));
  if (auto failure = co_await accept_handshake(c.ws)) {
    SORN_LOG_ERROR(kLogTarget, "[WsBroadcast] WebSocket handshake failed for {}: {}", c.peer,
                   *failure);
    c.end();
    co_return;
  }
  // The stop bound covers the greeting too.
  const bool greeted = co_await (greet_and_serve(c) && enforce_stop(c));
  if (!greeted) co_return;
  SORN_LOG_INFO(kLogTarget, "[WsBroadcast] Handler for {} terminated", c.peer);
}

}  // namespace sorn_lib::infrastructure::ws_broadcast
