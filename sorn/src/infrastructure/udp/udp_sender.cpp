/*
 * Sends one text as a single UDP datagram: the target is split into host and port, resolved on the
 * coroutine's executor, narrowed to one endpoint, and written from a fresh socket of that
 * endpoint's family bound to port 0. Each failing step is logged and turned into a result with
 * success false rather than an exception.
 */
#include "sorn/src/infrastructure/udp/udp_sender.hpp"

#include "common/core/result.hpp"
#include "common/log/log.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace sorn_lib::infrastructure::udp {

namespace {

namespace asio = boost::asio;
using asio::ip::udp;

constexpr std::string_view kLogTarget = "sorn_lib::infrastructure::udp::udp_sender_impl";

UdpSendResult failure(std::string text) { return UdpSendResult{false, 0, std::move(text)}; }

struct HostPort {
  std::string host;
  std::uint16_t port;
};

// "host:port" split at the last colon; "[v6]:port" loses its brackets. The
// port is read here: the resolver would take 70000 modulo 65536.
sorn::Result<HostPort> split_target(std::string_view target) {
  // The last colon splits, so an unbracketed IPv6 text such as ::1:9000 still yields host ::1 and
  // port 9000.
  const auto colon = target.rfind(':');
  if (colon == std::string_view::npos) return sorn::fail("invalid socket address");
  std::string_view host = target.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const std::string_view port_text = target.substr(colon + 1);
  std::uint16_t port = 0;
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // from_chars rejects a signed, out-of-range or trailing-junk port: -1, 70000 and 80x all fail
  // here.
  if (port_text.empty() || error != std::errc() || end != port_text.data() + port_text.size())
    return sorn::fail("invalid port value");
  return HostPort{std::string(host), port};
}

// The first IPv4 address of the lookup, else its first address.
std::optional<udp::endpoint> pick_endpoint(const udp::resolver::results_type& results) {
  std::optional<udp::endpoint> first;
  for (const auto& entry : results) {
    // Returns on the first IPv4 entry; otherwise the first entry of any family is kept, and
    // nullopt comes only from an empty lookup.
    if (entry.endpoint().address().is_v4()) return entry.endpoint();
    if (!first) first = entry.endpoint();
  }
  return first;
}

}  // namespace

asio::awaitable<UdpSendResult> UdpSender::send_text(std::string target, std::string json) const {
  const auto executor = co_await asio::this_coro::executor;

  // Parse, lookup and send errors all pass through here, so they share the "Send error: " prefix;
  // only open and bind failures use their own.
  const auto send_failed = [&](const std::string& why) {
    SORN_LOG_ERROR(kLogTarget, "[UDP] Send failed to {}: {}", target, why);
    return failure("Send error: " + why);
  };

  const auto host_port = split_target(target);
  if (!host_port.ok()) co_return send_failed(host_port.error());

  udp::resolver resolver(executor);
  // numeric_service tells the resolver the port string needs no service-name lookup.
  auto [resolve_ec, results] = co_await resolver.async_resolve(
      host_port->host, std::to_string(host_port->port), udp::resolver::numeric_service,
      asio::as_tuple(asio::use_awaitable));
  if (resolve_ec) co_return send_failed(resolve_ec.message());
  const auto destination = pick_endpoint(results);
  if (!destination) co_return send_failed("could not resolve to any address");

  // The socket speaks the destination's family: an IPv4 socket cannot reach
  // an IPv6 address.
  const auto family = destination->protocol();
  boost::system::error_code ec;
  udp::socket socket(executor);
  socket.open(family, ec);
  // Port 0 lets the system pick the source port; bind is skipped once open failed, and either
  // failure reports as a bind error.
  if (!ec) socket.bind(udp::endpoint(family, 0), ec);
  if (ec) {
    SORN_LOG_ERROR(kLogTarget, "[UDP] Socket bind failed: {}", ec.message());
    co_return failure("Socket bind error: " + ec.message());
  }

  auto [send_ec, sent] = co_await socket.async_send_to(asio::buffer(json), *destination,
                                                       asio::as_tuple(asio::use_awaitable));
  if (send_ec) co_return send_failed(send_ec.message());

  SORN_LOG_DEBUG(kLogTarget, "[UDP] Sent {} bytes to {}", sent, target);
  co_return UdpSendResult{true, sent, std::nullopt};
}

}  // namespace sorn_lib::infrastructure::udp
