#pragma once
// UdpSender: sends one JSON record as one UDP datagram. It keeps no socket and
// no destination: every send opens its own socket bound to 0.0.0.0:0, so
// datagrams leave from their own source port, and any number of tasks may
// share one sender. No failure escapes a send: each is logged (target
// sorn_lib::infrastructure::udp::udp_sender_impl) and returned as the result.
#include "sorn/src/infrastructure/udp/shoe_udp_payload.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace sorn_lib::infrastructure::udp {

struct UdpSendResult {
  bool success = false;
  std::size_t bytes_sent = 0;        // 0 unless success
  std::optional<std::string> error;  // present exactly when !success
};

class UdpSender {
 public:
  // `target` is "host:port" ("[v6]:port" too). A name is looked up and its
  // first IPv4 address used, an IPv6 one only when it has none. Failures:
  // "Socket bind error: {}", "Send error: {}" (a lookup failure included).
  // Runs on the calling coroutine's executor.
  template <class Record>
  boost::asio::awaitable<UdpSendResult> send_json(std::string target, const Record& record) const {
    return send_text(std::move(target), to_json_text(record));
  }

  // The same for a record already written as JSON text.
  boost::asio::awaitable<UdpSendResult> send_text(std::string target, std::string json) const;
};

}  // namespace sorn_lib::infrastructure::udp
