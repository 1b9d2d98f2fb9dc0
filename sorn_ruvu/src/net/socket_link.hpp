#pragma once
// One of the board's two outgoing sockets (the game socket to the local
// signal server, the follow socket to the relay): connect, send, disconnect,
// and a reader thread per connection that forwards every text frame to the
// window unchanged, plus one notice when the server closes or a read fails.
//
// The running flag, the socket slot and the window each sit behind their own
// mutex. The reader takes the flag's lock, then the socket's lock for one read
// of at most the read time-out, and sleeps 10 ms after an empty read so
// senders get the socket in between.
//
// The commands run the calls below on the link's command queue (one thread,
// in call order). A new connection's reader holds back until its connect
// has been answered, so the page always reads "connected" before a frame.
#include "common/core/result.hpp"
#include "sorn_ruvu/src/net/work_threads.hpp"
#include "sorn_ruvu/src/net/ws_client_socket.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace sorn::shell {
class EventSink;
}

namespace sorn_ruvu_lib::net {

// The fixed texts that tell the two sockets apart.
struct SocketTexts {
  std::string_view event;           // "tauri-on-message"
  std::string_view closed_notice;   // "{\"stype\":\"ws_disconnected\"}"
  std::string_view error_notice;    // "{\"stype\":\"ws_error\",\"message\":" (the message and "}" follow)
  std::string_view connect_error;   // "WS connect error: "
  std::string_view not_connected;   // "WebSocket not connected"
  std::string_view send_error;      // "WS send error: "
  std::string_view log_connected;   // "WebSocket connected to "
  std::string_view log_received;    // "WS received: "
  std::string_view log_closed;      // "WebSocket closed by server"
  std::string_view log_read_error;  // "WebSocket read error: "
  std::string_view log_exiting;     // "WebSocket read loop exiting"
};

extern const SocketTexts kGameSocketTexts;
extern const SocketTexts kFollowSocketTexts;

// Window "main": absent when start-up found none (frames are then dropped).
struct WindowSlot {
  std::mutex mutex;
  std::shared_ptr<sorn::shell::EventSink> sink;
};

// The debug excerpt of a frame: at most 100 bytes, cut back to a whole
// UTF-8 character.
std::string_view frame_excerpt(std::string_view text);

class SocketLink {
 public:
  SocketLink(const SocketTexts& texts, std::shared_ptr<WindowSlot> window);
  // Stops the reader and waits for it (stop()).
  ~SocketLink();
  SocketLink(const SocketLink&) = delete;
  SocketLink& operator=(const SocketLink&) = delete;

  // Connects: `reply` is {"status":"connected"} / {"status":"already_connected"},
  // or the connect error around connect_websocket's text, or around why the
  // reader could not start (the new connection is then closed). The new
  // connection's reader reads nothing until `start_reading` is called (empty
  // when no connection was opened); the handle stays valid after the link is
  // gone.
  struct Opened {
    sorn::Result<std::string> reply;
    std::function<void()> start_reading;
  };
  Opened open(const std::string& url);
  // Fails with the connect error and `reason` without trying to connect.
  sorn::Result<std::string> refuse_connect(std::string_view reason) const;
  // {"status":"sent"}, or the not-connected / send error texts.
  sorn::Result<std::string> send(std::string_view message);
  // {"status":"disconnected"}, always.
  std::string disconnect();

  bool running() const;

  // Where the commands run these calls, one after another.
  WorkThreads& commands() { return commands_; }

  // Stops the command queue (calls not yet started are dropped, the running
  // one finishes), clears the running flag and waits for the reader to end.
  // The connection itself is left as it is: no Close frame is sent.
  void stop();

  // Bounds of the blocking steps; tests shorten them.
  std::chrono::milliseconds connect_limit{std::chrono::seconds(10)};
  std::chrono::milliseconds send_limit{std::chrono::seconds(5)};
  std::chrono::milliseconds read_timeout{100};
  // Starts a connection's reader thread; tests replace it to make the start fail.
  std::function<std::thread(std::function<void()>)> start_reader = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };

 private:
  struct Running {
    std::mutex mutex;
    std::condition_variable changed;  // the flag, or `released`
    bool value = false;
    std::uint64_t opened = 0;    // connections opened so far
    std::uint64_t released = 0;  // the newest connection whose reader may read
  };
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<WsClientSocket> socket;
  };

  static void read_loop(const SocketTexts& texts, std::shared_ptr<Running> running, std::shared_ptr<Slot> slot,
                        std::shared_ptr<WindowSlot> window, std::uint64_t connection);
  void set_running(bool value);
  void join_reader();

  const SocketTexts& texts_;
  std::shared_ptr<WindowSlot> window_;
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
  std::thread reader_;  // touched by the command queue's thread, and by stop() after it
  WorkThreads commands_{1};
};

}  // namespace sorn_ruvu_lib::net
