/*
 * Runs one outgoing WebSocket per link. open connects, puts the socket in the shared slot, numbers
 * the connection and starts a reader on read_loop, which waits until the returned start_reading
 * handle releases that number. Each reader pass checks the running flag, reads once under the
 * slot's lock and forwards text frames to the window as JSON strings. The reader ends on a cleared
 * flag, an emptied slot, a server close or a read failure, and emits a notice only for the last
 * two. It holds the flag, slot and window by shared_ptr, never the link itself.
 */
#include "sorn_ruvu/src/net/socket_link.hpp"

#include "common/core/exception_text.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/shell/event_sink.hpp"
#include "sorn_ruvu/src/app/board_log.hpp"
#include "sorn_ruvu/src/net/connect_websocket.hpp"

#include <algorithm>

namespace sorn_ruvu_lib::net {

using app::kLogTarget;

// Fields are positional, in SocketTexts' declaration order; the error notice is left open because
// read_loop appends the quoted message and the closing brace.
const SocketTexts kGameSocketTexts{
    "tauri-on-message",
    R"({"stype":"ws_disconnected"})",
    R"({"stype":"ws_error","message":)",
    "WS connect error: ",
    "WebSocket not connected",
    "WS send error: ",
    "WebSocket connected to ",
    "WS received: ",
    "WebSocket closed by server",
    "WebSocket read error: ",
    "WebSocket read loop exiting",
};

const SocketTexts kFollowSocketTexts{
    "tauri-on-follow-message",
    R"({"htype":"follow_disconnected"})",
    R"({"htype":"follow_error","message":)",
    "Follow WS connect error: ",
    "Follow WebSocket not connected",
    "Follow WS send error: ",
    "Follow WebSocket connected to ",
    "Follow WS received: ",
    "Follow WebSocket closed by server",
    "Follow WS read error: ",
    "Follow WS read loop exiting",
};

namespace {

// The frame or message comes back as one JSON string value built by append_string, which is what
// the window receives for every text frame.
std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  sorn::json::append_string(out, text);
  return out;
}

// The window's mutex is held through the emit, so the sink cannot be swapped or cleared mid-call;
// with no sink the payload is dropped.
void emit_to_window(WindowSlot& window, std::string_view event, std::string payload) {
  std::lock_guard lock(window.mutex);
  if (window.sink) window.sink->emit(event, std::move(payload));
}

}  // namespace

std::string_view frame_excerpt(std::string_view text) {
  constexpr std::size_t kLimit = 100;
  if (text.size() <= kLimit) return text;
  // Index kLimit is the first byte left out. Example: in a 101-byte text with a two-byte character
  // at bytes 99 and 100, text[100] is a continuation byte, so end steps back to 99 and 99 bytes
  // are returned; with ASCII at byte 100, all 100 bytes are kept.
  std::size_t end = kLimit;
  // Step back over continuation bytes to the start of the split character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// texts is kept by reference, so it must outlive the link; the two constants above do.
SocketLink::SocketLink(const SocketTexts& texts, std::shared_ptr<WindowSlot> window)
    : texts_(texts), window_(std::move(window)) {}

SocketLink::~SocketLink() { stop(); }

// The queue stops first, so no queued open can start a reader after the join. Clearing the flag
// then wakes a reader still waiting for its release and ends a running one at its next pass.
void SocketLink::stop() {
  commands_.stop();
  set_running(false);
  join_reader();
}

void SocketLink::set_running(bool value) {
  {
    std::lock_guard lock(running_->mutex);
    running_->value = value;
  }
  running_->changed.notify_all();
}

bool SocketLink::running() const {
  std::lock_guard lock(running_->mutex);
  return running_->value;
}

void SocketLink::join_reader() {
  if (reader_.joinable()) reader_.join();
}

sorn::Result<std::string> SocketLink::refuse_connect(std::string_view reason) const {
  return sorn::fail(std::string(texts_.connect_error) + std::string(reason));
}

SocketLink::Opened SocketLink::open(const std::string& url) {
  // The reader also clears the flag after a close or a read failure, so a link whose server went
  // away connects again here.
  if (running()) return {std::string(R"({"status":"already_connected"})"), {}};

  auto connected = connect_websocket(url, connect_limit);
  if (!connected.ok()) return {refuse_connect(connected.error()), {}};
  SORN_LOG_DEBUG(kLogTarget, "{}{}", texts_.log_connected, url);

  // The earlier reader has seen the cleared flag (or ended on its notice);
  // waiting for it means no two readers ever share a connection.
  join_reader();

  std::shared_ptr<WsClientSocket> socket = std::move(*connected);
  socket->set_read_timeout(read_timeout);
  {
    std::lock_guard lock(slot_->mutex);
    slot_->socket = std::move(socket);  // an older, dead connection is dropped here
  }
  std::uint64_t connection = 0;
  {
    std::lock_guard lock(running_->mutex);
    running_->value = true;
    connection = ++running_->opened;
  }
  try {
    reader_ = start_reader([&texts = texts_, running = running_, slot = slot_, window = window_, connection] {
      read_loop(texts, running, slot, window, connection);
    });
  } catch (...) {
    // Nothing would ever read this connection: drop it and leave the link
    // closed, so the next connect tries again.
    disconnect();
    return {refuse_connect(sorn::exception_text(std::current_exception())), {}};
  }
  // The max keeps released from going back when an older handle is called after a newer one:
  // handle 1 after handle 2 leaves it at 2. A handle never called leaves its reader waiting until
  // the flag is cleared.
  auto start_reading = [running = running_, connection] {
    {
      std::lock_guard lock(running->mutex);
      running->released = std::max(running->released, connection);
    }
    running->changed.notify_all();
  };
  return {std::string(R"({"status":"connected"})"), std::move(start_reading)};
}

// The slot's lock is held through the whole send, up to send_limit. A read in progress therefore
// delays the send by at most the read time-out.
sorn::Result<std::string> SocketLink::send(std::string_view message) {
  std::lock_guard lock(slot_->mutex);
  if (!slot_->socket) return sorn::fail(std::string(texts_.not_connected));
  auto sent = slot_->socket->send_text(message, send_limit);
  if (!sent.ok()) return sorn::fail(std::string(texts_.send_error) + sent.error());
  return std::string(R"({"status":"sent"})");
}

// The flag is cleared before the slot is taken, so the reader either stops at its flag check or
// finds the slot empty; a disconnect from the page therefore emits no closed notice.
std::string SocketLink::disconnect() {
  set_running(false);
  std::shared_ptr<WsClientSocket> socket;
  {
    std::lock_guard lock(slot_->mutex);
    socket = std::move(slot_->socket);
    if (socket) socket->close();
  }
  return R"({"status":"disconnected"})";
}

void SocketLink::read_loop(const SocketTexts& texts, std::shared_ptr<Running> running, std::shared_ptr<Slot> slot,
                           std::shared_ptr<WindowSlot> window, std::uint64_t connection) {
  using Kind = WsClientSocket::ReadOutcome::Kind;
  {
    // Until the connect is answered, or the flag is cleared (the pass below
    // then ends the reader).
    std::unique_lock lock(running->mutex);
    running->changed.wait(lock, [&] { return running->released >= connection || !running->value; });
  }
  // Sets the flag false and tells the window, both under the flag's lock.
  auto end_with_notice = [&](std::string notice) {
    // Holding the flag's lock through the emit means an open setting the flag for a new connection
    // does so only after this notice is out.
    std::lock_guard lock(running->mutex);
    running->value = false;
    emit_to_window(*window, texts.event, json_string(notice));
  };

  for (;;) {
    {
      std::lock_guard lock(running->mutex);
      if (!running->value) {
        SORN_LOG_DEBUG(kLogTarget, "{}", texts.log_exiting);
        return;
      }
    }
    WsClientSocket::ReadOutcome outcome;
    {
      std::lock_guard lock(slot->mutex);
      // An emptied slot means disconnect ran, so the reader leaves without a notice.
      if (!slot->socket) return;
      outcome = slot->socket->read();
    }
    switch (outcome.kind) {
      case Kind::timeout:
        // The sleep is outside the slot's lock, so send and disconnect can take it here.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      case Kind::text:
        SORN_LOG_DEBUG(kLogTarget, "{}{}", texts.log_received, frame_excerpt(outcome.data));
        emit_to_window(*window, texts.event, json_string(outcome.data));
        break;
      case Kind::binary:
        break;
      case Kind::closed:
        SORN_LOG_DEBUG(kLogTarget, "{}", texts.log_closed);
        end_with_notice(std::string(texts.closed_notice));
        return;
      case Kind::failed:
        SORN_LOG_WARN(kLogTarget, "{}{}", texts.log_read_error, outcome.data);
        // Example: a failure described as IO error: reset gives {"stype":"ws_error","message":"IO
        // error: reset"} on the game socket.
        end_with_notice(std::string(texts.error_notice) + json_string(outcome.data) + "}");
        return;
    }
  }
}

}  // namespace sorn_ruvu_lib::net
