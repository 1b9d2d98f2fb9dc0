#pragma once
// Unpacking of gzip frames that arrive as base64 text ("H4sI...", the base64
// form of the gzip signature). Anything that is not exactly that comes back
// unchanged: bad base64, a damaged or truncated gzip member, output that is
// not UTF-8, or output larger than the cap (a small frame must not inflate
// into gigabytes).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorn_lib::analyzer::websocket {

inline constexpr std::size_t kMaxInflatedPayload = std::size_t{64} << 20;

std::string decode_ws_payload(std::string_view payload, std::size_t max_inflated = kMaxInflatedPayload);

// The unpacked text, or nullopt when the payload stays as it is (no copy of
// it is made).
std::optional<std::string> unpack_ws_payload(std::string_view payload,
                                             std::size_t max_inflated = kMaxInflatedPayload);

}  // namespace sorn_lib::analyzer::websocket
