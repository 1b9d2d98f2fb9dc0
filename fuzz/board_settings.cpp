// settings.json as the board reads it; what it accepts it writes back in a
// form that reads to the same settings.
#include "fuzz/fuzz_check.hpp"

#include "sorn_ruvu/src/app/app_settings.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace app = sorn_ruvu_lib::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto settings = app::parse_settings(text);
  if (!settings.ok()) {
    FUZZ_CHECK(!settings.error().empty(), "an empty error text");
    return 0;
  }
  auto again = app::parse_settings(app::settings_file_text(*settings));
  FUZZ_CHECK(again.ok() && *again == *settings, "the written file reads differently");
  auto compact = app::parse_settings(app::settings_compact_text(*settings));
  FUZZ_CHECK(compact.ok() && *compact == *settings, "the compact text reads differently");
  (void)app::settings_log_text(*settings);
  return 0;
}
