#pragma once
// What every command body shares: its log target and the refusal of a
// command that needs the browser while none is connected.
#include <string_view>

namespace sorn_lib::presentation::commands {

inline constexpr std::string_view kCommandLogTarget = "sorn_lib::presentation::commands";
inline constexpr std::string_view kNotConnected = "CDP에 연결되어 있지 않습니다.";

}  // namespace sorn_lib::presentation::commands
