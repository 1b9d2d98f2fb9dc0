// A frame from the DevTools socket: classified as a reply or an event, or
// refused with one of the four error texts; a reply's diagnostic rendering
// never fails.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/cdp/messages.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = sorn_lib::cdp::parse_cdp_message(text);
  if (!message.ok()) {
    const std::string_view error = message.error();
    FUZZ_CHECK(error.starts_with("JSON parse error: ") || error.starts_with("Response parse error: ") ||
                   error.starts_with("Event parse error: ") || error == "Unknown CDP message format",
               "an error text outside the four forms");
    return 0;
  }
  if (const auto* response = std::get_if<sorn_lib::cdp::CdpResponse>(&*message)) {
    (void)sorn_lib::cdp::debug_string(*response);
    if (response->error) (void)sorn_lib::cdp::debug_string(*response->error);
  } else {
    const auto& event = std::get<sorn_lib::cdp::CdpEvent>(*message);
    // Target events carry a target description; reading it must not fail
    // in any way but an error value.
    if (event.params)
      if (const auto* params = event.params->if_object())
        if (const auto* info = params->if_contains("targetInfo"))
          if (auto target = sorn_lib::cdp::target_info_from_value(*info); target.ok())
            (void)sorn_lib::cdp::target_info_to_json(*target);
  }
  return 0;
}
