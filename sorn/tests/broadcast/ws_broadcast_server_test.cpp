/*
 * Runs a real WsBroadcastServer on a loopback port and checks, through TestClient connections,
 * what clients receive, what the server forwards and what it logs. Each test gets a fresh port, a
 * two-thread runtime and a capture of every log line. Connection handlers run on the runtime's
 * threads and finish asynchronously, so many checks wait for specific log lines rather than
 * asserting at once. TearDown stops the server and requires that each "Client connected" line is
 * matched by exactly one line that ends a handler.
 */
#include "sorn/src/infrastructure/ws_broadcast/ws_broadcast_server.hpp"

#include "sorn/src/infrastructure/ws_broadcast/bet_request_queue.hpp"

#include "common/async/runtime.hpp"
#include "fixtures/log_capture.hpp"
#include "fixtures/ws_test_client.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

namespace asio = boost::asio;
using namespace broadcast_test;
using namespace std::chrono_literals;
using sorn_lib::infrastructure::ws_broadcast::BetRequestReceiver;
using sorn_lib::infrastructure::ws_broadcast::make_signal_text;
using sorn_lib::infrastructure::ws_broadcast::SignalText;
using sorn_lib::infrastructure::ws_broadcast::WsBroadcastServer;

class WsBroadcastServerTest : public ::testing::Test {
 protected:
  void SetUp() override { port = free_port(); }
  // Every connection handler must end once its client is gone and the
  // server stopped; none may be left waiting.
  void TearDown() override {
    // Many tests have already stopped or restarted the server by now, so stop must work when
    // repeated.
    server->stop();
    const auto connected = logs.lines_with("[WsBroadcast] Client connected: ").size();
    // Three kinds of line count as an ending: a normal handler end, a failed handshake and a
    // failed send. The wait polls for up to about five seconds.
    const auto ended = [&] {
      return logs.lines_with("[WsBroadcast] Handler for ").size() +
             logs.lines_with("[WsBroadcast] WebSocket handshake failed for ").size() +
             logs.lines_with("[WsBroadcast] Failed to send ").size();
    };
    for (int i = 0; i < 500 && ended() < connected; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ended(), connected);
  }

  // Starts the server and waits until a client gets through.
  std::unique_ptr<TestClient> start_and_connect() {
    // start returns before the listener is bound, hence the retrying connect.
    server->start(port);
    return TestClient::connect_when_listening(port);
  }

  std::optional<boost::json::value> next_bet(BetRequestReceiver& receiver) {
    // Races the receiver against a 10 s timer with operator ||, which cancels the loser. Index 0
    // means a bet arrived; the timer winning gives nullopt.
    return runtime.block_on([](BetRequestReceiver& r) -> asio::awaitable<std::optional<boost::json::value>> {
      using namespace asio::experimental::awaitable_operators;
      asio::steady_timer limit(co_await asio::this_coro::executor, 10s);
      auto first = co_await (r.receive() || limit.async_wait(asio::use_awaitable));
      if (first.index() == 0) co_return std::get<0>(std::move(first));
      co_return std::nullopt;
    }(receiver));
  }

  sorn_test::LogCapture logs{"trace"};
  sorn::async::Runtime runtime{2};
  std::shared_ptr<WsBroadcastServer> server = WsBroadcastServer::create(runtime.executor());
  std::uint16_t port = 0;
};

TEST_F(WsBroadcastServerTest, GreetsWithKeptTextsInOrderThenStreams) {
  // The greeting order is table list, balance, strategy info, then one snapshot per table. The
  // second T1 snapshot replaces the first, and a broadcast with no client connected is not kept.
  server->set_table_list(R"({"stype":"table_list","tables":[]})");
  server->set_balance(R"({"balance":10.0,"stype":"balance"})");
  server->set_strategy_info(R"({"strategy":"prog","stype":"strategy_info","tags":{},"user_id":"u"})");
  server->set_snapshot("T1", "shoe T1 old");
  server->set_snapshot("T1", "shoe T1");
  server->set_snapshot("T2", "shoe T2");
  server->broadcast("lost: nobody listens yet");

  auto client = start_and_connect();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->read_text(), R"({"stype":"table_list","tables":[]})");
  EXPECT_EQ(client->read_text(), R"({"balance":10.0,"stype":"balance"})");
  EXPECT_EQ(client->read_text(),
            R"({"strategy":"prog","stype":"strategy_info","tags":{},"user_id":"u"})");
  // The order between tables is not asserted, so the two snapshots are compared as a set.
  std::set<std::string> snapshots{*client->read_text(), *client->read_text()};
  EXPECT_EQ(snapshots, (std::set<std::string>{"shoe T1", "shoe T2"}));

  server->broadcast("live");
  EXPECT_EQ(client->read_text(), "live");
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] strategy_info sent to 127.0.0.1:"));
}

// The site names the tables: a flood of names keeps the 1,000 updated last,
// and a new client is greeted with exactly those.
TEST_F(WsBroadcastServerTest, AFloodOfTablesKeepsTheThousandUpdatedLast) {
  // Worked example: updates run T0, T1 to T500, T0 again, then T501 to T1049, which makes 1050
  // tables. The 50 updated longest ago, T1 to T50, are evicted. That leaves T0 with its newer text
  // plus T51 to T1049: 1000 in all.
  for (int i = 0; i < 1050; ++i) {
    server->set_snapshot("T" + std::to_string(i), "shoe T" + std::to_string(i));
    if (i == 500) server->set_snapshot("T0", make_signal_text("shoe T0 again"));
  }
  std::set<std::string> expected{"shoe T0 again"};
  for (int i = 51; i < 1050; ++i) expected.insert("shoe T" + std::to_string(i));

  auto client = start_and_connect();
  ASSERT_TRUE(client);
  // The "live" text follows the greeting and marks its end for the loop below.
  server->broadcast("live");
  std::set<std::string> greeted;
  for (auto text = client->read_text(); text && *text != "live"; text = client->read_text()) greeted.insert(*text);
  EXPECT_EQ(greeted.size(), 1000u);
  EXPECT_TRUE(greeted == expected);
}

TEST_F(WsBroadcastServerTest, ClientWithNothingKeptStartsWithTheStream) {
  auto client = start_and_connect();
  ASSERT_TRUE(client);
  server->broadcast("first");
  EXPECT_EQ(client->read_text(), "first");
  // With nothing kept, the server logs that strategy_info is empty instead of sending it.
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] strategy_info is empty (not set yet) for 127.0.0.1:"));
}

TEST_F(WsBroadcastServerTest, StreamsEveryTextToEveryClientInOrder) {
  auto first = start_and_connect();
  auto second = TestClient::connect(port, {});
  ASSERT_TRUE(first && second);
  // All 20 texts are queued before either client reads, so each client's order is checked on its
  // own.
  for (int i = 0; i < 20; ++i) server->broadcast("text " + std::to_string(i));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(first->read_text(), "text " + std::to_string(i));
    EXPECT_EQ(second->read_text(), "text " + std::to_string(i));
  }
}

// Texts that wait together go out in one write, each still its own
// message: lengths on both sides of every frame header size, and more texts
// than one write takes.
TEST_F(WsBroadcastServerTest, TextsSentTogetherArriveAsTheirOwnMessagesInOrder) {
  auto client = start_and_connect();
  ASSERT_TRUE(client);
  std::vector<SignalText> together;
  std::vector<std::string> expected{"first"};
  // Lengths 125, 126 and 127, and 65535 and 65536, straddle the WebSocket payload length
  // encodings: 7-bit up to 125, 16-bit up to 65535, 64-bit beyond. Each text is filled with its
  // own letter, 'a' plus its index.
  for (const std::size_t length : {0, 1, 125, 126, 127, 65535, 65536, 200000}) {
    expected.push_back(std::string(length, static_cast<char>('a' + together.size())));
    together.push_back(make_signal_text(expected.back()));
  }
  for (int i = 0; i < 100; ++i) {
    expected.push_back("small " + std::to_string(i));
    together.push_back(make_signal_text(expected.back()));
  }
  expected.push_back("last");

  server->broadcast("first");
  server->broadcast_together(together);
  server->broadcast("last");
  for (const auto& text : expected) {
    const auto got = client->read_text();
    ASSERT_TRUE(got) << "waiting for a text of " << text.size() << " bytes";
    ASSERT_EQ(*got, text);
  }
}

// A client that vanishes without a close frame is dropped; the others keep
// getting every text.
TEST_F(WsBroadcastServerTest, ADeadClientIsDroppedAndTheOthersGoOn) {
  auto dead = start_and_connect();
  auto alive = TestClient::connect(port, {});
  ASSERT_TRUE(dead && alive);
  server->broadcast("before");
  ASSERT_EQ(dead->read_text(), "before");
  ASSERT_EQ(alive->read_text(), "before");

  // Destroying the client closes its socket without a close frame; the server finds out only when
  // an operation fails.
  dead.reset();
  for (int i = 0; i < 50; ++i) server->broadcast("text " + std::to_string(i));
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Handler for 127.0.0.1:", 1));
  for (int i = 0; i < 50; ++i) ASSERT_EQ(alive->read_text(), "text " + std::to_string(i));
}

TEST_F(WsBroadcastServerTest, StrategyInfoReachesOnlyLaterClients) {
  auto early = start_and_connect();
  ASSERT_TRUE(early);
  server->broadcast("streaming");
  ASSERT_EQ(early->read_text(), "streaming");
  // Set after the early client's greeting, so only the late client's greeting carries it.
  server->set_strategy_info("info");
  auto late = TestClient::connect(port, {});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->read_text(), "info");
  server->broadcast("after");
  EXPECT_EQ(early->read_text(), "after");
  EXPECT_EQ(late->read_text(), "after");
}

// A client that stops reading falls behind on its own: the other client gets
// every text at once, and the slow one, once it reads again, learns of the
// gap in the log and goes on in order up to the newest text.
TEST_F(WsBroadcastServerTest, SlowClientLagsWithoutHoldingBackOthers) {
  auto fast = start_and_connect();
  ClientOptions tiny;
  // A 4 KiB receive buffer against 128 KiB texts stalls this client's TCP quickly, so its outbox
  // overflows on the server.
  tiny.receive_buffer = 4096;
  auto slow = TestClient::connect(port, tiny);
  ASSERT_TRUE(fast && slow);

  constexpr int kTexts = 400;
  const std::string padding(128 * 1024, 'x');
  // The fast client reads each text before the next broadcast, so it never falls behind.
  for (int i = 0; i < kTexts; ++i) {
    server->broadcast(std::to_string(i) + " " + padding);
    const auto got = fast->read_text();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->substr(0, got->find(' ')), std::to_string(i));
  }

  int received = 0;
  int last = -1;
  // Indexes must rise strictly. Fewer than 400 received proves that texts were dropped rather than
  // reordered.
  while (last < kTexts - 1) {
    const auto got = slow->read_text();
    ASSERT_TRUE(got) << "after " << received << " texts";
    const int index = std::stoi(got->substr(0, got->find(' ')));
    ASSERT_GT(index, last);
    last = index;
    ++received;
  }
  ASSERT_LT(received, kTexts);

  // The one lag line's count must equal the texts missed: for example, 150 read of 400 means
  // skipped 250. stoi stops at the first non-digit.
  const auto lag = logs.lines_with("lagged, skipped");
  ASSERT_EQ(lag.size(), 1u);
  const auto skipped = lag[0].substr(lag[0].find("skipped ") + 8);
  EXPECT_EQ(std::stoi(skipped), kTexts - received) << lag[0];
  EXPECT_TRUE(lag[0].starts_with("[WsBroadcast] Client 127.0.0.1:")) << lag[0];
}

TEST_F(WsBroadcastServerTest, MsgRequestIsRelayedToEveryClientAsItsData) {
  auto sender = start_and_connect();
  auto other = TestClient::connect(port, {});
  ASSERT_TRUE(sender && other);
  // Only data is relayed, re-serialized compactly with sorted members, and every client gets it,
  // the sender included.
  ASSERT_TRUE(sender->send_text(R"({"ctype":"msg","data":{"stype":"timer","b":[1,2.5],"a":null}})"));
  for (auto* client : {sender.get(), other.get()})
    EXPECT_EQ(client->read_text(), R"({"a":null,"b":[1,2.5],"stype":"timer"})");
  ASSERT_TRUE(sender->send_text(R"({"ctype":"msg","data":"hi"})"));
  // Data that is not an object is relayed as its JSON text.
  EXPECT_EQ(other->read_text(), R"("hi")");
}

TEST_F(WsBroadcastServerTest, IgnoredFramesChangeNothingAndKeepTheConnection) {
  auto receiver = server->take_bet_receiver();
  auto client = start_and_connect();
  ASSERT_TRUE(receiver && client);
  // Each frame lacks something a served message needs: valid JSON, an object, a string ctype, a
  // known ctype, data, or a ctype at all.
  for (const char* frame : {"not json", "[1,2]", R"({"ctype":5,"data":1})", R"({"ctype":"shout","data":1})",
                            R"({"ctype":"msg"})", R"({"ctype":"bet"})", R"({"data":{}})"})
    ASSERT_TRUE(client->send_text(frame)) << frame;
  // A binary frame is ignored even when its content would be a valid message.
  ASSERT_TRUE(client->send_binary(R"({"ctype":"msg","data":"binary"})"));
  ASSERT_TRUE(client->send_text(R"({"ctype":"msg","data":"marker"})"));

  // Frames are served in order: the marker's echo comes after all of them.
  EXPECT_EQ(client->read_text(), R"("marker")");
  // An empty receiver shows that the bet frame without data was not forwarded.
  EXPECT_FALSE(receiver->try_receive());
}

TEST_F(WsBroadcastServerTest, OversizedClientMessageEndsOnlyThatConnection) {
  auto big = start_and_connect();
  auto other = TestClient::connect(port, {});
  ASSERT_TRUE(big && other);
  // 2 MiB is meant to exceed the server's read limit. The send result is not checked, since the
  // server may close during the write.
  big->send_text(std::string(2 * 1024 * 1024, ' '));
  EXPECT_FALSE(big->read_text());
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Read error from 127.0.0.1:"));
  server->broadcast("still here");
  EXPECT_EQ(other->read_text(), "still here");
}

TEST_F(WsBroadcastServerTest, BetRequestsReachTheOneReceiverInOrder) {
  auto receiver = server->take_bet_receiver();
  ASSERT_TRUE(receiver);
  // The receiver can be taken only once, and a restart does not produce a new one.
  EXPECT_FALSE(server->take_bet_receiver());

  auto client = start_and_connect();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->send_text(R"({"ctype":"bet","data":{"tableId":"T1","gameId":"G1","player":1000}})"));
  ASSERT_TRUE(client->send_text(R"({"ctype":"bet","data":{"tableId":"T2"}})"));
  EXPECT_EQ(next_bet(*receiver), boost::json::parse(R"({"tableId":"T1","gameId":"G1","player":1000})"));
  EXPECT_EQ(next_bet(*receiver), boost::json::parse(R"({"tableId":"T2"})"));
  EXPECT_TRUE(logs.wait_for("bet request forwarded", 2));

  server->stop();
  server->start(port);
  EXPECT_FALSE(server->take_bet_receiver());
}

// A client whose bets fill the queue (nobody takes them) and which then
// goes away: the handler, waiting for room, reads nothing and so learns
// nothing of it, but the stop still ends it.
TEST_F(WsBroadcastServerTest, AFullBetQueueDoesNotHoldAClientThatLeft) {
  auto receiver = server->take_bet_receiver();
  ASSERT_TRUE(receiver);
  auto client = start_and_connect();
  ASSERT_TRUE(client);
  // One more bet than the queue holds: the first kBetQueueCapacity are forwarded, and the handler
  // waits for room with the last.
  for (std::size_t i = 0; i < sorn_lib::infrastructure::ws_broadcast::kBetQueueCapacity + 1; ++i)
    ASSERT_TRUE(client->send_text(R"({"ctype":"bet","data":{"n":)" + std::to_string(i) + "}}"));
  ASSERT_TRUE(logs.wait_for("bet request forwarded",
                            sorn_lib::infrastructure::ws_broadcast::kBetQueueCapacity));
  client.reset();
  server->stop();
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Handler for 127.0.0.1:", 1, 10s));
  // The waiting bet is never forwarded, even after the stop.
  EXPECT_EQ(logs.lines_with("bet request forwarded").size(), sorn_lib::infrastructure::ws_broadcast::kBetQueueCapacity);
}

// The upgrade request is read with a 16 KiB header limit and a time limit.
TEST_F(WsBroadcastServerTest, HandshakesWithHugeHeadersOrNoRequestAreRefused) {
  server->start(port);
  ASSERT_TRUE(TestClient::connect_when_listening(port));
  asio::io_context io;
  asio::ip::tcp::socket huge(io), silent(io);
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  huge.connect(endpoint);
  silent.connect(endpoint);
  // The 17 KiB padding header puts the request over the 16 KiB limit, so it fails at once. The
  // silent socket sends nothing and is refused only after the time limit.
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                              "X-Padding: " + std::string(17 * 1024, 'x') + "\r\n\r\n";
  boost::system::error_code ec;
  asio::write(huge, asio::buffer(request), ec);
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] WebSocket handshake failed for 127.0.0.1:", 1, 5s));
  // The silent one is given up after the handshake time limit (10 s).
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] WebSocket handshake failed for 127.0.0.1:", 2, 15s));
  // A read error on each socket shows that the server closed both.
  char byte = 0;
  huge.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_TRUE(ec) << "the connection stays open";
  silent.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_TRUE(ec) << "the connection stays open";
}

TEST_F(WsBroadcastServerTest, PingIsAnsweredWithItsPayloadAndTheClientStays) {
  auto client = start_and_connect();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->ping("are you there"));
  ASSERT_TRUE(client->send_text(R"({"ctype":"msg","data":"after ping"})"));
  EXPECT_EQ(client->read_text(), R"("after ping")");
  // The pong was recorded during the read of "after ping", which came back in order after the
  // ping.
  EXPECT_EQ(client->pongs(), std::vector<std::string>{"are you there"});
}

TEST_F(WsBroadcastServerTest, StopClosesEveryClientAndTheListeningSocket) {
  auto first = start_and_connect();
  auto second = TestClient::connect(port, {});
  ASSERT_TRUE(first && second);
  server->broadcast("streaming");
  ASSERT_EQ(first->read_text(), "streaming");
  ASSERT_EQ(second->read_text(), "streaming");

  // Stop closes the listener, so a new connect is refused, and sends each client a close frame
  // with no status code. The shutdown signal is logged exactly once.
  server->stop();
  EXPECT_FALSE(server->is_running());
  EXPECT_TRUE(connection_refused(port));
  for (auto* client : {first.get(), second.get()}) {
    EXPECT_TRUE(client->read_until_closed());
    EXPECT_EQ(client->close_reason().code, boost::beast::websocket::close_code::none);
  }
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Handler for 127.0.0.1:", 2));
  EXPECT_EQ(logs.lines_with("[WsBroadcast] Shutdown signal sent").size(), 1u);
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Server shutting down"));
}

// Its pending write would keep the connection open for ever.
TEST_F(WsBroadcastServerTest, StopEndsAConnectionWhoseClientTakesNothing) {
  ClientOptions tiny;
  tiny.receive_buffer = 4096;
  server->start(port);
  ASSERT_TRUE(TestClient::connect_when_listening(port));
  auto stalled = TestClient::connect(port, tiny);
  ASSERT_TRUE(stalled);
  // 100 texts of 128 KiB, about 12.8 MB, cannot drain into a 4 KiB buffer, so a write is still
  // pending at the stop. Two handler endings are expected: the probe client dropped at once and
  // the stalled one.
  const std::string padding(128 * 1024, 'x');
  for (int i = 0; i < 100; ++i) server->broadcast(padding);

  server->stop();
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Handler for 127.0.0.1:", 2));
}

// The same for a client that stops reading during a large greeting.
TEST_F(WsBroadcastServerTest, StopEndsAConnectionStuckInItsGreeting) {
  const std::string padding(256 * 1024, 'x');
  // 64 snapshots of 256 KiB make a 16 MiB greeting, which a client with a 4 KiB receive buffer
  // cannot take in.
  for (int i = 0; i < 64; ++i) server->set_snapshot("T" + std::to_string(i), padding);
  ClientOptions tiny;
  tiny.receive_buffer = 4096;
  server->start(port);
  auto first = TestClient::connect_when_listening(port);
  auto stalled = TestClient::connect(port, tiny);
  ASSERT_TRUE(first && stalled);
  ASSERT_TRUE(logs.wait_for("[WsBroadcast] Client connected: ", 2));
  std::this_thread::sleep_for(200ms);  // the greeting is under way and stuck

  server->stop();
  // Stopping during the stuck greeting must log at least one failed snapshot send.
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Failed to send snapshot to 127.0.0.1:", 1, 10s))
      << ::testing::PrintToString(logs.lines_with("[WsBroadcast]"));
}

TEST_F(WsBroadcastServerTest, StartRightAfterStopListensOnTheSamePort) {
  auto client = start_and_connect();
  ASSERT_TRUE(client);
  server->stop();
  server->start(port);
  EXPECT_TRUE(server->is_running());
  EXPECT_TRUE(TestClient::connect_when_listening(port));
  // Rebinding the port right after stop must not log a bind failure.
  EXPECT_TRUE(logs.lines_with("Failed to bind").empty());
}

TEST_F(WsBroadcastServerTest, StartWithANewPortMovesTheServer) {
  auto client = start_and_connect();
  ASSERT_TRUE(client);
  const auto new_port = free_port();
  // start with a new port while running closes the existing clients and the old listener.
  server->start(new_port);
  EXPECT_TRUE(client->read_until_closed());
  EXPECT_TRUE(connection_refused(port));
  EXPECT_TRUE(TestClient::connect_when_listening(new_port));
}

TEST_F(WsBroadcastServerTest, FailedBindIsOnlyLoggedAndLeavesTheServerRunning) {
  asio::io_context io;
  // Another acceptor holds the port, so the server's bind fails.
  asio::ip::tcp::acceptor taken(io, {asio::ip::make_address_v4("127.0.0.1"), port});
  server->start(port);
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] Failed to bind on 127.0.0.1:" + std::to_string(port) + ": "));
  // A failed bind is only logged; the server still counts as running until stop.
  EXPECT_TRUE(server->is_running());
  server->stop();
  EXPECT_FALSE(server->is_running());
}

TEST_F(WsBroadcastServerTest, BrowserOriginsOtherThanLoopbackAreRefused) {
  server->start(port);
  ASSERT_TRUE(TestClient::connect_when_listening(port));
  const struct {
    std::optional<std::string> origin;
    // A client with no Origin header is served, which is how non-browser clients connect.
    bool served;
  } cases[] = {
      {std::nullopt, true},
      {"http://127.0.0.1:5173", true},
      {"http://localhost", true},
      {"https://evil.example", false},
      {"http://localhost.evil.example", false},
      {"null", false},
  };
  std::size_t refused = 0;
  for (const auto& c : cases) {
    ClientOptions options;
    options.origin = c.origin;
    auto client = TestClient::connect(port, options);
    EXPECT_EQ(client != nullptr, c.served) << c.origin.value_or("(none)");
    if (!c.served) ++refused;
  }
  // Each refused origin fails its handshake and logs one failure: 3 here.
  EXPECT_TRUE(logs.wait_for("[WsBroadcast] WebSocket handshake failed for 127.0.0.1:", refused));
}

}  // namespace
