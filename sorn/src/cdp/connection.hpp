#pragma once
// CdpConnection: the handle of the one browser-level DevTools WebSocket.
// connect() reads /json/version and dials its debugger URL; two tasks on one
// strand then own the socket: the writer loop (command queue of 32, the
// only writer, closes the socket) and the receiving task (routes replies to
// their callers by id and pushes events, without waiting, into an event
// queue of 4096). The handle only queues work for them.
//
// Dropping the handle closes the command queue, which ends the connection
// like request_shutdown(). A task that fails (a tap's handler throwing) logs
// it at error and ends the connection as a closed socket would. Calls on the handle are safe from any thread; the
// caller keeps the handle alive until its call returns.
#include "common/async/channel.hpp"
#include "sorn/src/cdp/client_error.hpp"
#include "sorn/src/cdp/messages.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorn_lib::cdp {

inline constexpr std::size_t kCommandQueueCapacity = 32;
inline constexpr std::size_t kEventQueueCapacity = 4096;

struct ConnectionOptions {
  std::chrono::milliseconds reply_timeout{30'000};
  // Bounds on the dial: a peer that accepts and never answers must not hang
  // the caller.
  std::chrono::milliseconds http_timeout{10'000};
  std::chrono::milliseconds handshake_timeout{10'000};
  std::chrono::milliseconds close_timeout{100};
  // Response bodies can be far larger than Beast's 16 MiB default; the bound
  // keeps a runaway peer from exhausting memory. A message over it is read
  // and thrown away (one warn line with its size; a reply fails its caller)
  // and the connection goes on.
  std::size_t read_message_max = std::size_t{128} << 20;
};

// A handler the reading side runs itself for events of one method, instead
// of queuing them: no hop to the event loop. The reader offers it an event
// only while every event queued before has been dispatched to its end, so
// the order of effects is the queue's. `handle` answers false to leave the
// event to the queue after all (it then changed nothing). It must not wait
// for a DevTools reply: the reader is busy with it meanwhile.
struct EventTap {
  std::string method;
  std::function<boost::asio::awaitable<bool>(CdpEvent&)> handle;
};

// What the reading side and the event queue's consumer share: the tap and
// the count of queued events not yet dispatched.
struct EventPath;

// The receiving end of the event queue. Dropping it closes the queue, which
// ends the connection's receiving task at its next event.
class CdpEventReceiver {
 public:
  // Without a path of its own the receiver's tap is never offered an event.
  explicit CdpEventReceiver(std::shared_ptr<sorn::async::Channel<CdpMessage>> queue,
                            std::shared_ptr<EventPath> path = nullptr);
  CdpEventReceiver(CdpEventReceiver&&) noexcept = default;
  CdpEventReceiver& operator=(CdpEventReceiver&& other) noexcept;
  ~CdpEventReceiver();

  // The next event; nullopt once the connection has ended and the queue is drained.
  boost::asio::awaitable<std::optional<CdpMessage>> receive();
  std::optional<CdpMessage> try_receive();
  // Waits until an event is queued or the queue is closed, taking nothing.
  boost::asio::awaitable<void> ready();

  // Closes the queue: the connection's receiving task ends at its next event.
  void close();

  // Installs (or, given nullopt, removes) the reading side's tap.
  void set_tap(std::optional<EventTap> tap);
  // The event received last has been dispatched to its end. A consumer that
  // never says so leaves the tap unused.
  void dispatched();

 private:
  std::shared_ptr<sorn::async::Channel<CdpMessage>> queue_;
  std::shared_ptr<EventPath> path_;
};

class CdpConnection {
 public:
  // GET /json/version on 127.0.0.1:{port}, then the WebSocket to its
  // debugger URL (only ws:// on 127.0.0.1 or localhost). Failures:
  // WebSocketError "HTTP request failed: {}" / "Connection failed: {}",
  // SerializationError "JSON parse failed: {}". The tasks run on a strand of
  // the calling coroutine's executor.
  static boost::asio::awaitable<CdpResult<CdpConnection>> connect(std::uint16_t port,
                                                                  ConnectionOptions options = {});

  CdpConnection(CdpConnection&&) noexcept = default;
  CdpConnection& operator=(CdpConnection&& other) noexcept;
  ~CdpConnection();

  // Sends one request and waits for its reply (a reply carrying a DevTools
  // error is a reply). Timeout after reply_timeout from the call, the wait
  // for room in the command queue included;
  // ConnectionClosed when the connection has ended or ends meanwhile;
  // SendError when the frame cannot be written.
  boost::asio::awaitable<CdpResult<CdpResponse>> send_command(
      std::string method, std::optional<boost::json::value> params,
      std::optional<std::string> session_id) const;

  // Queues a browser-level request; its reply is discarded. Waits only for
  // room in the command queue; a closed queue discards the request.
  boost::asio::awaitable<void> send_command_no_wait(std::string method,
                                                    std::optional<boost::json::value> params) const;

  // Orders the socket closed (close frame, at most close_timeout); waiting
  // callers then get ConnectionClosed. A closed queue is ignored.
  boost::asio::awaitable<void> request_shutdown() const;

  // The event queue's receiving end, once; afterwards nullopt.
  std::optional<CdpEventReceiver> take_event_receiver();

  // A callable that ends the connection from outside any lock (closes the
  // command queue, so waiting callers get ConnectionClosed); it does nothing
  // once the connection is gone.
  std::function<void()> closer() const;

 private:
  struct Shared;  // what in-flight calls share with the handle: command queue, id counter

  CdpConnection(std::shared_ptr<Shared> shared, CdpEventReceiver events);

  void close_commands();

  std::shared_ptr<Shared> shared_;
  std::optional<CdpEventReceiver> events_;
};

}  // namespace sorn_lib::cdp
