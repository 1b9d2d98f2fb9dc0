#include "sorn/src/cdp/connection.hpp"

#include "common/async/oneshot.hpp"
#include "common/async/serial_executor.hpp"
#include "common/core/exception_text.hpp"
#include "common/log/log.hpp"
#include "sorn/src/cdp/devtools_dial.hpp"
#include "sorn/src/cdp/version_info.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <mutex>
#include <unordered_map>
#include <variant>

namespace sorn_lib::cdp {

struct EventPath {
  std::mutex mutex;
  std::shared_ptr<const EventTap> tap;
  // Events pushed into the queue and not yet dispatched to their end.
  std::atomic<std::size_t> undispatched{0};

  std::shared_ptr<const EventTap> current_tap() {
    std::lock_guard lock(mutex);
    return tap;
  }
};

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr const char* kTarget = "sorn_lib::cdp::connection";
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

using Reply = CdpResult<CdpResponse>;
using ReplySlot = sorn::async::OneShotSender<Reply>;

struct SendCommand {
  CdpRequest request;
  ReplySlot reply;
};
struct ShutdownCommand {};
using ConnectionCommand = std::variant<SendCommand, ShutdownCommand>;
using CommandQueue = sorn::async::Channel<ConnectionCommand>;
using EventQueue = sorn::async::Channel<CdpMessage>;

// What the writer loop and the receiving task share. Both run on the
// socket's strand; the pending map has its own lock all the same, held only
// for one insertion, removal or the final move-out.
struct Session {
  Session(std::unique_ptr<DevToolsSocket> s, std::shared_ptr<EventQueue> e, std::shared_ptr<EventPath> p,
          std::size_t bound)
      : socket(std::move(s)),
        events(std::move(e)),
        path(std::move(p)),
        message_bound(bound),
        recv_end(socket->get_executor()) {
    recv_end.expires_at(asio::steady_timer::time_point::max());
  }

  std::unique_ptr<DevToolsSocket> socket;
  std::shared_ptr<EventQueue> events;  // the only sending end
  std::shared_ptr<EventPath> path;
  std::size_t message_bound;

  std::mutex pending_mutex;
  std::unordered_map<std::uint64_t, ReplySlot> pending;

  // The receiving task cancels the timer when it ends; the flag covers an
  // end that came while the writer loop was not waiting on the timer.
  asio::steady_timer recv_end;
  bool recv_ended = false;
  // Set by the writer loop when it stops the receiving task, which then ends
  // without further log lines.
  bool stopping = false;

  std::optional<ReplySlot> take_pending(std::uint64_t id) {
    std::lock_guard lock(pending_mutex);
    auto it = pending.find(id);
    if (it == pending.end()) return std::nullopt;
    ReplySlot slot = std::move(it->second);
    pending.erase(it);
    return slot;
  }
};

void deliver_reply(Session& s, CdpResponse response) {
  std::lock_guard lock(s.pending_mutex);
  auto it = s.pending.find(response.id);
  if (it == s.pending.end()) return;  // unknown or already answered: dropped
  it->second.send(Reply(std::move(response)));
  s.pending.erase(it);
}

// Queues an event without waiting. Returns false when the receiving task
// must end (event queue closed).
bool queue_event(Session& s, CdpEvent event, bool text_frame) {
  // The method is kept only when the warn line could be written.
  std::string method;
  if (text_frame && sorn::log::enabled(sorn::log::Level::warn, kTarget)) method = event.method;
  s.path->undispatched.fetch_add(1, std::memory_order_relaxed);
  switch (s.events->try_send(CdpMessage(std::move(event)))) {
    case EventQueue::TrySend::sent: return true;
    case EventQueue::TrySend::full:
      s.path->undispatched.fetch_sub(1, std::memory_order_relaxed);
      if (text_frame) SORN_LOG_WARN(kTarget, "[Connection] Event channel full, dropping: {}", method);
      return true;
    case EventQueue::TrySend::closed:
      s.path->undispatched.fetch_sub(1, std::memory_order_relaxed);
      return !text_frame;
  }
  return true;
}

// Returns false when the receiving task must end (event queue closed).
asio::awaitable<bool> route_frame(Session& s, std::string_view text, bool text_frame) {
  auto message = read_cdp_message(text);
  if (!message) co_return true;  // malformed frames are dropped silently
  if (auto* response = std::get_if<CdpResponse>(&*message)) {
    deliver_reply(s, std::move(*response));
    co_return true;
  }
  auto& event = std::get<CdpEvent>(*message);
  // Nothing queued is still unfinished: the tap may take the event here.
  // (Awaited into named values: GCC 12 mishandles co_await inside conditions.)
  if (s.path->undispatched.load(std::memory_order_acquire) == 0) {
    const auto tap = s.path->current_tap();
    if (tap && tap->method == event.method) {
      const bool taken = co_await tap->handle(event);
      if (taken) co_return true;
    }
  }
  co_return queue_event(s, std::move(event), text_frame);
}

// Bytes of an oversized message read (and thrown away) per step.
constexpr std::size_t kDiscardStep = std::size_t{1} << 20;

struct ReadMessage {
  beast::error_code ec;
  std::size_t size = 0;  // bytes of the message (read so far, on an error)
  bool oversized = false;
  std::optional<std::uint64_t> reply_id;  // of an oversized reply
};

// Chrome writes a reply's id first: {"id":N,... The id of a reply too large
// to read is taken from its head, so its caller hears of it at once.
std::optional<std::uint64_t> reply_id_in_head(std::string_view head) {
  constexpr std::string_view kOpen = R"({"id":)";
  if (!head.starts_with(kOpen)) return std::nullopt;
  head.remove_prefix(kOpen.size());
  head = head.substr(0, 24);
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), id);
  if (ec != std::errc{} || end == head.data() + head.size() || *end != ',') return std::nullopt;
  return id;
}

std::string_view buffer_text(const beast::flat_buffer& buffer) {
  const auto data = buffer.cdata();
  return {static_cast<const char*>(data.data()), data.size()};
}

// Reads one message, frame part by frame part, into `buffer`. Past `bound`
// the rest of the message is read and thrown away, so memory stays within
// the bound and the stream goes on with the next message (Beast's own limit
// would fail the stream for good).
asio::awaitable<ReadMessage> read_message(DevToolsSocket& socket, beast::flat_buffer& buffer, std::size_t bound) {
  ReadMessage out;
  do {
    const std::size_t room = out.oversized ? kDiscardStep : bound + 1 - buffer.size();
    auto [ec, n] = co_await socket.async_read_some(buffer, room, kTuple);
    out.size += n;
    if (ec) {
      out.ec = ec;
      co_return out;
    }
    if (!out.oversized && buffer.size() > bound) {
      out.oversized = true;
      out.reply_id = reply_id_in_head(buffer_text(buffer));
    }
    if (out.oversized) buffer.clear();
  } while (!socket.is_message_done());
  if (out.oversized) buffer.shrink_to_fit();
  co_return out;
}

void skip_oversized(Session& s, const ReadMessage& message) {
  SORN_LOG_WARN(kTarget, "[Connection] Skipped a message of {} bytes (over the {}-byte bound)", message.size,
                s.message_bound);
  if (!message.reply_id) return;
  if (auto slot = s.take_pending(*message.reply_id))
    slot->send(Reply(CdpClientError::serialization(
        fmt::format("reply of {} bytes is over the {}-byte bound", message.size, s.message_bound))));
}

asio::awaitable<void> receive_messages(Session& s) {
  beast::flat_buffer buffer;
  for (;;) {
    buffer.clear();
    const ReadMessage message = co_await read_message(*s.socket, buffer, s.message_bound);
    if (s.stopping) break;
    const auto ec = message.ec;
    if (ec == websocket::error::closed) {
      SORN_LOG_DEBUG(kTarget, "[Connection] WebSocket close frame received");
      break;
    }
    if (ec == asio::error::eof) break;  // the stream ended
    if (ec) {
      SORN_LOG_DEBUG(kTarget, "[Connection] WebSocket error (browser may have closed): {}", ec.message());
      break;
    }
    if (message.oversized) {
      skip_oversized(s, message);
      continue;
    }
    // Binary frames take the same road; the strict reader rejects text that
    // is not UTF-8.
    const bool go_on = co_await route_frame(s, buffer_text(buffer), s.socket->got_text());
    if (!go_on) break;
  }
}

// A failure inside (a tap's handler throwing) ends the task like a closed
// socket, logged, instead of leaving a dead reader behind a live status.
asio::awaitable<void> recv_task(std::shared_ptr<Session> s) {
  std::exception_ptr failure;
  try {
    co_await receive_messages(*s);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) SORN_LOG_ERROR(kTarget, "[Connection] recv_task failed: {}", sorn::exception_text(failure));
  if (!s->stopping) SORN_LOG_DEBUG(kTarget, "[Connection] recv_task ending");
  s->events->close();
  s->recv_ended = true;
  s->recv_end.cancel();
}

asio::awaitable<void> write_request(Session& s, SendCommand command) {
  const std::uint64_t id = command.request.id;
  const std::string text = serialize_cdp_request(command.request);
  {
    // Registered before the frame goes out, so the reply always finds it.
    std::lock_guard lock(s.pending_mutex);
    s.pending.insert_or_assign(id, std::move(command.reply));
  }
  auto [ec, n] = co_await s.socket->async_write(asio::buffer(text), kTuple);
  if (!ec) co_return;
  if (auto slot = s.take_pending(id)) slot->send(Reply(CdpClientError::send(ec.message())));
}

asio::awaitable<void> close_socket(Session& s) {
  SORN_LOG_DEBUG(kTarget, "[Connection] Shutdown command received");
  auto [ec] = co_await s.socket->async_close(websocket::close_code::normal, kTuple);
  if (!ec)
    SORN_LOG_DEBUG(kTarget, "[Connection] WebSocket closed gracefully");
  else if (ec == beast::error::timeout)
    SORN_LOG_DEBUG(kTarget, "[Connection] WebSocket close timed out");
  else
    SORN_LOG_DEBUG(kTarget, "[Connection] WebSocket close error: {}", ec.message());
}

asio::awaitable<void> serve_commands(Session& s, CommandQueue& commands) {
  for (;;) {
    if (s.recv_ended) {
      SORN_LOG_DEBUG(kTarget, "[Connection] WebSocket connection closed by remote, exiting loop");
      co_return;
    }
    auto next = co_await (commands.receive() || s.recv_end.async_wait(kTuple));
    if (next.index() == 1) continue;  // the receiving task ended: reported at the top
    auto& command = std::get<0>(next);
    if (!command || std::holds_alternative<ShutdownCommand>(*command)) {
      co_await close_socket(s);
      co_return;
    }
    SendCommand send = std::get<SendCommand>(std::move(*command));
    co_await write_request(s, std::move(send));
  }
}

asio::awaitable<void> connection_loop(std::shared_ptr<Session> s, std::shared_ptr<CommandQueue> commands) {
  asio::co_spawn(s->socket->get_executor(), recv_task(s), asio::detached);
  std::exception_ptr failure;
  try {
    co_await serve_commands(*s, *commands);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) SORN_LOG_ERROR(kTarget, "[Connection] connection_loop failed: {}", sorn::exception_text(failure));

  std::unordered_map<std::uint64_t, ReplySlot> drained;
  {
    std::lock_guard lock(s->pending_mutex);
    drained.swap(s->pending);
  }
  for (auto& [id, slot] : drained) slot.send(Reply(CdpClientError::connection_closed()));

  // Stop the receiving task wherever it waits: closing the TCP layer aborts
  // its read. Wait for it so nothing of it is logged after the last line.
  s->stopping = true;
  beast::get_lowest_layer(*s->socket).close();
  if (!s->recv_ended) co_await s->recv_end.async_wait(kTuple);

  // Commands still queued are dropped; their callers see ConnectionClosed.
  commands->close();
  while (commands->try_receive()) {
  }
  SORN_LOG_DEBUG(kTarget, "[Connection] connection_loop ended");
}

}  // namespace

struct CdpConnection::Shared {
  sorn::async::Executor executor;
  std::shared_ptr<CommandQueue> commands;
  std::atomic<std::uint64_t> next_id{1};
  std::chrono::milliseconds reply_timeout;

  std::uint64_t take_id() { return next_id.fetch_add(1, std::memory_order_relaxed); }
};

CdpEventReceiver::CdpEventReceiver(std::shared_ptr<sorn::async::Channel<CdpMessage>> queue,
                                   std::shared_ptr<EventPath> path)
    : queue_(std::move(queue)), path_(path ? std::move(path) : std::make_shared<EventPath>()) {}

CdpEventReceiver& CdpEventReceiver::operator=(CdpEventReceiver&& other) noexcept {
  if (this != &other) {
    if (queue_) queue_->close();
    if (path_) set_tap(std::nullopt);
    queue_ = std::move(other.queue_);
    path_ = std::move(other.path_);
  }
  return *this;
}

CdpEventReceiver::~CdpEventReceiver() {
  if (queue_) queue_->close();
  if (path_) set_tap(std::nullopt);
}

void CdpEventReceiver::close() { queue_->close(); }

void CdpEventReceiver::set_tap(std::optional<EventTap> tap) {
  std::shared_ptr<const EventTap> installed;
  if (tap) installed = std::make_shared<const EventTap>(std::move(*tap));
  std::lock_guard lock(path_->mutex);
  path_->tap.swap(installed);
}

void CdpEventReceiver::dispatched() { path_->undispatched.fetch_sub(1, std::memory_order_release); }

asio::awaitable<std::optional<CdpMessage>> CdpEventReceiver::receive() {
  auto queue = queue_;
  co_return co_await queue->receive();
}

std::optional<CdpMessage> CdpEventReceiver::try_receive() { return queue_->try_receive(); }

asio::awaitable<void> CdpEventReceiver::ready() {
  auto queue = queue_;
  co_await queue->ready();
}

CdpConnection::CdpConnection(std::shared_ptr<Shared> shared, CdpEventReceiver events)
    : shared_(std::move(shared)), events_(std::move(events)) {}

CdpConnection& CdpConnection::operator=(CdpConnection&& other) noexcept {
  if (this != &other) {
    close_commands();
    shared_ = std::move(other.shared_);
    events_ = std::move(other.events_);
  }
  return *this;
}

CdpConnection::~CdpConnection() { close_commands(); }

void CdpConnection::close_commands() {
  if (shared_) shared_->commands->close();
}

asio::awaitable<CdpResult<CdpConnection>> CdpConnection::connect(std::uint16_t port,
                                                                ConnectionOptions options) {
  auto body = co_await fetch_devtools_body(port, "/json/version", options.http_timeout);
  if (!body) co_return body.error();
  auto version = parse_version_info(*body);
  if (!version) co_return CdpClientError::serialization("JSON parse failed: " + version.error());

  const auto executor = co_await asio::this_coro::executor;
  auto socket =
      co_await dial_devtools_socket(sorn::async::serial_executor(executor), version->web_socket_debugger_url, options);
  if (!socket) co_return socket.error();

  auto commands = std::make_shared<CommandQueue>(executor, kCommandQueueCapacity);
  auto events = std::make_shared<EventQueue>(executor, kEventQueueCapacity);
  auto path = std::make_shared<EventPath>();
  auto session = std::make_shared<Session>(std::move(*socket), events, path, options.read_message_max);
  const auto strand = session->socket->get_executor();
  asio::co_spawn(strand, connection_loop(session, commands), asio::detached);

  auto shared = std::make_shared<Shared>();
  shared->executor = executor;
  shared->commands = std::move(commands);
  shared->reply_timeout = options.reply_timeout;
  co_return CdpConnection(std::move(shared), CdpEventReceiver(std::move(events), std::move(path)));
}

asio::awaitable<CdpResult<CdpResponse>> CdpConnection::send_command(
    std::string method, std::optional<boost::json::value> params,
    std::optional<std::string> session_id) const {
  const std::shared_ptr<Shared> shared = shared_;
  const std::uint64_t id = shared->take_id();
  auto [slot, reply] = sorn::async::make_oneshot<Reply>(shared->executor);
  // Commands are built as named values: GCC 12 destroys an aggregate
  // temporary inside a co_await expression twice.
  ConnectionCommand command(SendCommand{CdpRequest{id, std::move(method), std::move(params), std::move(session_id)},
                                        std::move(slot)});
  // The deadline covers the wait for room in the command queue too: a
  // writer stuck behind a full queue must not hold its caller for ever.
  asio::steady_timer deadline(co_await asio::this_coro::executor, shared->reply_timeout);
  auto queued = co_await (shared->commands->send(std::move(command)) || deadline.async_wait(asio::use_awaitable));
  if (queued.index() == 1) co_return CdpClientError::timeout();
  if (!std::get<0>(queued)) co_return CdpClientError::connection_closed();

  auto outcome = co_await (reply.receive() || deadline.async_wait(asio::use_awaitable));
  if (outcome.index() == 1) co_return CdpClientError::timeout();
  auto& received = std::get<0>(outcome);
  if (!received) co_return CdpClientError::connection_closed();
  co_return std::move(*received);
}

asio::awaitable<void> CdpConnection::send_command_no_wait(std::string method,
                                                          std::optional<boost::json::value> params) const {
  const std::shared_ptr<Shared> shared = shared_;
  auto pair = sorn::async::make_oneshot<Reply>(shared->executor);
  { auto nobody_waits = std::move(pair.receiver); }  // the reply will be discarded
  ConnectionCommand command(
      SendCommand{CdpRequest{shared->take_id(), std::move(method), std::move(params), std::nullopt},
                  std::move(pair.sender)});
  co_await shared->commands->send(std::move(command));
}

asio::awaitable<void> CdpConnection::request_shutdown() const {
  const std::shared_ptr<Shared> shared = shared_;
  ConnectionCommand command(ShutdownCommand{});
  co_await shared->commands->send(std::move(command));
}

std::function<void()> CdpConnection::closer() const {
  std::weak_ptr<CommandQueue> commands = shared_->commands;
  return [commands] {
    if (auto queue = commands.lock()) queue->close();
  };
}

std::optional<CdpEventReceiver> CdpConnection::take_event_receiver() {
  return std::exchange(events_, std::nullopt);
}

}  // namespace sorn_lib::cdp
