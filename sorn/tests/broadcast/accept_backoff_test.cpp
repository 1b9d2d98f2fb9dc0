// The listener out of descriptors: every accept fails at once while a
// connection waits, so each failure must be followed by a pause before the
// next try, the burst logged once, and clients served again once
// descriptors are free.
#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"
#include "sorn/src/infrastructure/ws_broadcast/broadcast_listener.hpp"
#include "sorn/src/infrastructure/ws_broadcast/listening_socket.hpp"

#include "common/async/channel.hpp"
#include "common/async/runtime.hpp"
#include "fixtures/log_capture.hpp"
#include "fixtures/ws_test_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace sorn_lib::infrastructure::ws_broadcast;
using Lengths = std::vector<std::chrono::milliseconds>;

// The pauses the listener asks for, each held until the test lets it go.
class HeldPauses {
 public:
  explicit HeldPauses(sorn::async::Executor executor) : releases_(std::move(executor), 16) {}

  AcceptPause pause() {
    return [this](std::chrono::milliseconds length) { return held(length); };
  }

  // The lengths asked for, once there are `count` (or after 10 s).
  Lengths wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    asked_changed_.wait_for(lock, 10s, [&] { return asked_.size() >= count; });
    return asked_;
  }
  void release() { releases_.try_send(true); }
  void release_all() { releases_.close(); }

 private:
  asio::awaitable<void> held(std::chrono::milliseconds length) {
    {
      std::lock_guard lock(mutex_);
      asked_.push_back(length);
    }
    asked_changed_.notify_all();
    co_await releases_.receive();
  }

  std::mutex mutex_;
  std::condition_variable asked_changed_;
  Lengths asked_;
  sorn::async::Channel<bool> releases_;
};

int tcp_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// A client that connects and never speaks: its connection waits for an
// accept. Its socket is made before descriptors are used up, so connecting
// needs none: a descriptor freed for it could be taken first by an accept
// of the listener.
class WaitingClient {
 public:
  WaitingClient() : fd_(tcp_socket()) {}
  ~WaitingClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  WaitingClient(const WaitingClient&) = delete;
  WaitingClient& operator=(const WaitingClient&) = delete;

  bool connect(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }

 private:
  int fd_;
};

// Lowers the process's descriptor limit and opens descriptors until none is
// left; puts the limit back and closes them when it goes.
class DescriptorsUsedUp {
 public:
  DescriptorsUsedUp() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowest_free = tcp_socket();
    ::close(lowest_free);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free) + 4;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = tcp_socket(); fd >= 0; fd = tcp_socket()) open_.push_back(fd);
    exhausted_ = errno == EMFILE && !open_.empty();
  }
  ~DescriptorsUsedUp() {
    for (const int fd : open_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

  bool exhausted() const { return exhausted_; }

 private:
  rlimit saved_{};
  std::vector<int> open_;
  bool exhausted_ = false;
};

TEST(AcceptBackoff, OutOfDescriptorsEachRetryWaitsForAGrowingPauseAndServiceResumes) {
  sorn_test::LogCapture logs("info");
  sorn::async::Runtime runtime(1);
  const auto port = broadcast_test::free_port();
  auto socket = std::make_shared<ListeningSocket>(runtime.executor());
  auto signals = std::make_shared<SignalFanout>();
  ConnectionContext context{signals, make_bet_request_queue(runtime.executor()).sender,
                            std::make_shared<KeptMessages>(), signals->begin_run()};
  HeldPauses pauses(runtime.executor());
  runtime.spawn(run_broadcast_listener(port, socket, context, pauses.pause()));
  ASSERT_TRUE(logs.wait_for("[WsBroadcast] Server listening on"));
  // An accept takes a descriptor number for the length of the call, even
  // when none waits: using descriptors up while the listener's first accept
  // runs leaves one free. The frame thread runs tasks in order: once this one
  // ran, that accept is over and the listener waits for a connection.
  runtime.block_on([]() -> asio::awaitable<void> { co_return; }());

  auto waiting = std::make_unique<WaitingClient>();
  {
    DescriptorsUsedUp used_up;
    ASSERT_TRUE(used_up.exhausted());
    ASSERT_TRUE(waiting->connect(port));
    // One accept per pause let go: a retry never comes before its pause ended.
    const Lengths expected{100ms, 200ms, 400ms, 800ms, 1000ms, 1000ms};
    for (std::size_t tries = 1; tries <= expected.size(); ++tries) {
      ASSERT_EQ(pauses.wait_for(tries), Lengths(expected.begin(), expected.begin() + tries));
      if (tries < expected.size()) pauses.release();
    }
  }
  // Descriptors are free again: the waiting connection, still open, is taken.
  pauses.release();
  ASSERT_TRUE(logs.wait_for("[WsBroadcast] Accepting again after 6 failed accepts"));
  EXPECT_EQ(logs.lines_with("[WsBroadcast] Accept failed: "),
            std::vector<std::string>{"[WsBroadcast] Accept failed: Too many open files"});
  EXPECT_EQ(pauses.wait_for(6).size(), 6u) << "no pause after an accept that worked";

  auto client = broadcast_test::TestClient::connect(port, {});
  ASSERT_TRUE(client);
  signals->send(make_signal_text("served"));
  EXPECT_EQ(client->read_text(), "served");

  socket->close();
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Server shutting down"));
  // The waiting client never sent its handshake; both leave now.
  waiting.reset();
  client.reset();
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] WebSocket handshake failed for "));
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Handler for "));
  pauses.release_all();
  runtime.stop();
}

TEST(AcceptBackoff, ClosingTheListeningSocketEndsAPause) {
  sorn::async::Runtime runtime(1);
  auto socket = std::make_shared<ListeningSocket>(runtime.executor());
  auto paused = runtime.start(socket->pause(std::chrono::hours(1)));
  // The frame thread runs tasks in order: the pause has started.
  runtime.block_on([]() -> asio::awaitable<void> { co_return; }());
  EXPECT_NE(paused.wait_for(0s), std::future_status::ready);
  socket->close();
  EXPECT_EQ(paused.wait_for(10s), std::future_status::ready);
  // Once closed, no pause waits at all.
  EXPECT_EQ(runtime.start(socket->pause(std::chrono::hours(1))).wait_for(10s), std::future_status::ready);
  runtime.stop();
}

}  // namespace
