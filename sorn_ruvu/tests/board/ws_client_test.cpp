// The WebSocket client: both paths' error texts, redirects, verified TLS,
// and reads that keep a partly received message across time-outs.
#include "fixtures/loopback_ws_server.hpp"
#include "board/scoped_env.hpp"
#include "fixtures/test_certificate.hpp"
#include "sorn_ruvu/src/net/connect_websocket.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

namespace {

using board_test::LoopbackWsServer;
using sorn_ruvu_lib::net::connect_websocket;
using sorn_ruvu_lib::net::WsClientSocket;
using Kind = WsClientSocket::ReadOutcome::Kind;

// A loopback port with nothing listening.
std::uint16_t closed_port() {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// Reads until something other than a time-out arrives (bounded).
WsClientSocket::ReadOutcome next_message(WsClientSocket& socket) {
  for (int i = 0; i < 100; ++i) {
    auto outcome = socket.read();
    if (outcome.kind != Kind::timeout) return outcome;
  }
  return {};
}

TEST(WsClient, RejectsBadUrlsWithTheStageText) {
  std::string refused = "ws://localhost:" + std::to_string(closed_port());
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {"", "URL parse error: relative URL without a base"},
      {"w s://localhost:1/", "URL parse error: relative URL without a base"},
      {"ws://:9001/", "URL parse error: empty host"},
      {"ws://localhost:99999/", "URL parse error: invalid port number"},
      {"ws://[not an address]:9001/", "URL parse error: invalid IPv6 address"},
      {"localhost:9001", "WS connect error: URL error: URL scheme not supported"},
      {"http://127.0.0.1:9/", "WS connect error: URL error: URL scheme not supported"},
      {refused, "WS connect error: URL error: Unable to connect to " + refused + "/"},
      {"wss://exa mple/", "Request build error: HTTP format error: invalid uri character"},
      {"wss://:443/", "Request build error: URL error: URL contains empty host name"},
  };
  for (const auto& c : cases) {
    auto result = connect_websocket(c.url);
    ASSERT_FALSE(result.ok()) << c.url;
    EXPECT_EQ(result.error(), c.error) << c.url;
  }
  auto unresolvable = connect_websocket("ws://no-such-host.invalid/");
  ASSERT_FALSE(unresolvable.ok());
  EXPECT_EQ(unresolvable.error().rfind("WS connect error: IO error: ", 0), 0u) << unresolvable.error();
}

TEST(WsClient, APeerThatNeverAnswersTheHandshakeFailsWithinTheBound) {
  // The kernel completes the TCP connect; nothing ever answers the upgrade.
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::acceptor silent(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
  std::string port = std::to_string(silent.local_endpoint().port());
  auto plain = connect_websocket("ws://127.0.0.1:" + port + "/", std::chrono::milliseconds(200));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().rfind("WS connect error: IO error: ", 0), 0u) << plain.error();
  auto secure = connect_websocket("wss://127.0.0.1:" + port + "/", std::chrono::milliseconds(200));
  ASSERT_FALSE(secure.ok());
  EXPECT_EQ(secure.error().rfind("TLS connect error: ", 0), 0u) << secure.error();
}

TEST(WsClient, ExchangesFramesAndKeepsAPartlyReceivedMessage) {
  LoopbackWsServer server;
  auto connected = connect_websocket(server.url());
  ASSERT_TRUE(connected.ok()) << connected.error();
  auto& socket = **connected;
  EXPECT_EQ(socket.stream(), WsClientSocket::Stream::plain);
  socket.set_read_timeout(std::chrono::milliseconds(20));
  ASSERT_TRUE(server.wait_sessions(1));

  ASSERT_TRUE(socket.send_text(R"({"type":"bet"})").ok());
  ASSERT_TRUE(server.wait_received(1));
  EXPECT_EQ(server.received()[0], R"({"type":"bet"})");

  EXPECT_EQ(socket.read().kind, Kind::timeout);
  server.send_ping("hello");
  server.send_binary("\x01\x02");
  // The second half arrives long after several reads have timed out.
  server.send_fragmented("first half, ", "second half", std::chrono::milliseconds(150));
  auto binary = next_message(socket);
  EXPECT_EQ(binary.kind, Kind::binary);
  // The ping read on the way was answered with its own payload.
  ASSERT_TRUE(server.wait_pongs(1));
  EXPECT_EQ(server.pongs(), std::vector<std::string>{"hello"});
  auto text = next_message(socket);
  EXPECT_EQ(text.kind, Kind::text);
  EXPECT_EQ(text.data, "first half, second half");

  server.close_newest();
  EXPECT_EQ(next_message(socket).kind, Kind::closed);
  auto late = socket.send_text("late");
  ASSERT_FALSE(late.ok());
  EXPECT_FALSE(late.error().empty());
}

TEST(WsClient, PlainPathFollowsAtMostThreeRedirects) {
  LoopbackWsServer target;
  LoopbackWsServer front;
  front.redirect(1, target.url());
  auto followed = connect_websocket(front.url());
  ASSERT_TRUE(followed.ok()) << followed.error();
  ASSERT_TRUE(target.wait_sessions(1));
  // The first request's Host header is kept on the redirected request.
  EXPECT_EQ(target.request_hosts().at(0), "127.0.0.1:" + std::to_string(front.port()));

  LoopbackWsServer looping;
  looping.redirect(3, looping.url());
  auto third = connect_websocket(looping.url());
  EXPECT_TRUE(third.ok()) << third.error();

  looping.redirect(4, looping.url());
  auto fourth = connect_websocket(looping.url());
  ASSERT_FALSE(fourth.ok());
  EXPECT_EQ(fourth.error(), "WS connect error: HTTP error: 302 Found");
  EXPECT_EQ(looping.handshake_requests(), 8u);
}

class WsClientTls : public ::testing::Test {
 protected:
  board_test::TempDir dir;
  board_test::TestCertificate cert = board_test::make_test_certificate(dir.path());
  board_test::ScopedEnv trust{"SSL_CERT_FILE", cert.cert_file.c_str()};
};

TEST_F(WsClientTls, VerifiesTheServerAndItsName) {
  LoopbackWsServer::Options options;
  options.tls = &cert;
  LoopbackWsServer server(options);

  auto secure = connect_websocket(server.url());
  ASSERT_TRUE(secure.ok()) << secure.error();
  EXPECT_EQ((*secure)->stream(), WsClientSocket::Stream::tls);
  ASSERT_TRUE((*secure)->send_text("over tls").ok());
  ASSERT_TRUE(server.wait_received(1));

  // A scheme in capitals takes the plain path, which still speaks TLS.
  auto capitals = connect_websocket("WSS://localhost:" + std::to_string(server.port()) + "/");
  ASSERT_TRUE(capitals.ok()) << capitals.error();
  EXPECT_EQ((*capitals)->stream(), WsClientSocket::Stream::tls);

  auto mismatch = connect_websocket("wss://127.0.0.1:" + std::to_string(server.port()) + "/");
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().rfind("TLS connect error: ", 0), 0u) << mismatch.error();

  auto refused = connect_websocket("wss://localhost:" + std::to_string(closed_port()) + "/");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("TCP connect error: ", 0), 0u) << refused.error();
}

TEST_F(WsClientTls, UntrustedCertificateFailsTheTlsHandshake) {
  board_test::TempDir other;
  auto stranger = board_test::make_test_certificate(other.path());
  LoopbackWsServer::Options options;
  options.tls = &stranger;
  LoopbackWsServer server(options);
  auto result = connect_websocket(server.url());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("TLS connect error: ", 0), 0u) << result.error();
}

TEST_F(WsClientTls, SecurePathDoesNotFollowRedirects) {
  LoopbackWsServer::Options options{&cert, 1, "wss://localhost:1/", ""};
  LoopbackWsServer server(options);
  auto result = connect_websocket(server.url());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "WS handshake error: HTTP error: 302 Found");
}

}  // namespace
