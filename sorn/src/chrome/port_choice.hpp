#pragma once
// DevTools port choice. The probe binds a listening socket on 127.0.0.1 and
// closes it at once; probe and Chrome's own bind are not atomic, so a port
// taken in between only shows when Chrome's endpoint does not answer.
#include <cstdint>
#include <optional>

namespace sorn_lib::chrome {

inline constexpr std::uint16_t kFirstPort = 9901;
inline constexpr std::uint16_t kLastPort = 9910;

bool is_port_available(std::uint16_t port);

// An explicit port unchanged (no probe); else the first free of 9901..9910,
// and 9901 when none is free. Never fails.
std::uint16_t choose_port(std::optional<std::uint16_t> requested);

}  // namespace sorn_lib::chrome
