#pragma once
// What travels to the clients: complete message texts, shared and immutable,
// so a text written once by a strategy reaches every connection without a
// copy. Each connected client keeps up to 256 of them; one that falls
// further behind loses the oldest and is told how many.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sorn_lib::infrastructure::ws_broadcast {

using SignalText = std::shared_ptr<const std::string>;

inline constexpr std::size_t kSignalQueueCapacity = 256;

inline SignalText make_signal_text(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

inline constexpr std::string_view kLogTarget =
    "sorn_lib::infrastructure::ws_broadcast::ws_broadcast_server";

}  // namespace sorn_lib::infrastructure::ws_broadcast
