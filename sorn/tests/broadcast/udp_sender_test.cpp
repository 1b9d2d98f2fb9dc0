/*
 * Sends shoe payloads through UdpSender to loopback UDP sockets and checks the exact datagram
 * bytes and the reported result. The fixture binds a listener to a system-chosen port on
 * 127.0.0.1. Each send_json coroutine is run to completion on a two-thread runtime through
 * block_on, and receive then polls the socket for the datagram.
 */
#include "sorn/src/infrastructure/udp/udp_sender.hpp"

#include "common/async/runtime.hpp"

#include <boost/asio/ip/udp.hpp>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using namespace sorn_lib::infrastructure::udp;

class UdpSenderTest : public ::testing::Test {
 protected:
  UdpSenderTest() : listener(io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {}

  UdpSendResult send(const std::string& target, const ShoeUdpPayload& payload) {
    return runtime.block_on(sender.send_json(target, payload));
  }

  // The next datagram, waiting up to a few seconds.
  std::optional<std::string> receive() { return receive(listener); }
  // The non-blocking socket is polled 500 times, 10 ms apart, so it gives up after about five
  // seconds. The 64 KiB buffer holds any UDP datagram.
  static std::optional<std::string> receive(udp::socket& socket) {
    socket.non_blocking(true);
    std::array<char, 65536> data{};
    for (int tries = 0; tries < 500; ++tries) {
      boost::system::error_code ec;
      const auto size = socket.receive(asio::buffer(data), 0, ec);
      if (!ec) return std::string(data.data(), size);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  std::string target() const { return "127.0.0.1:" + std::to_string(listener.local_endpoint().port()); }

  sorn::async::Runtime runtime{2};
  asio::io_context io;
  udp::socket listener;
  UdpSender sender;
};

TEST_F(UdpSenderTest, SendsTheShoeAsOneDatagramInDeclaredOrder) {
  const auto result = send(target(), ShoeUdpPayload{.table_id = "T1", .shoe = "PBTB"});
  // Members appear in declared order with no spaces, and bytes_sent must equal this text's length.
  const std::string expected = R"({"stype":"shoe","table_id":"T1","shoe":"PBTB"})";
  EXPECT_EQ(receive(), expected);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.bytes_sent, expected.size());
  EXPECT_FALSE(result.error);
}

TEST_F(UdpSenderTest, NamesResolveToTheirIpv4Address) {
  const auto port = std::to_string(listener.local_endpoint().port());
  EXPECT_TRUE(send("localhost:" + port, ShoeUdpPayload{.table_id = "T2", .shoe = "P"}).success);
  EXPECT_EQ(receive(), R"({"stype":"shoe","table_id":"T2","shoe":"P"})");
}

// An address with only an IPv6 form is reached over an IPv6 socket.
TEST_F(UdpSenderTest, Ipv6AddressesAreReached) {
  udp::socket listener6(io, udp::endpoint(asio::ip::make_address_v6("::1"), 0));
  const auto port = std::to_string(listener6.local_endpoint().port());
  // Both the bracketed form and the bare form, with the port after the last colon, must reach the
  // IPv6 listener.
  for (const std::string& target : {"[::1]:" + port, "::1:" + port}) {
    const auto result = send(target, ShoeUdpPayload{.table_id = "T6", .shoe = "B"});
    EXPECT_TRUE(result.success) << target << ": " << result.error.value_or("");
    EXPECT_EQ(receive(listener6), R"({"stype":"shoe","table_id":"T6","shoe":"B"})") << target;
  }
}

TEST_F(UdpSenderTest, UnusableTargetsAreReportedAsSendErrors) {
  // The targets are: no port, an empty port, a non-numeric port, a port above 65535, a negative
  // port, and a name in the reserved .invalid domain that never resolves.
  for (const char* target : {"127.0.0.1", "127.0.0.1:", "127.0.0.1:port", "127.0.0.1:70000", "127.0.0.1:-1",
                             "no such host.invalid:6001"}) {
    const auto result = send(target, ShoeUdpPayload{.table_id = "T1", .shoe = "P"});
    EXPECT_FALSE(result.success) << target;
    EXPECT_EQ(result.bytes_sent, 0u) << target;
    ASSERT_TRUE(result.error) << target;
    // Every failure carries the same message prefix and reports zero bytes.
    EXPECT_TRUE(result.error->starts_with("Send error: ")) << *result.error;
  }
}

}  // namespace
