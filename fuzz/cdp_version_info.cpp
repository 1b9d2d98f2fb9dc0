// The body of GET /json/version: six texts or the reader's error with its
// position.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/cdp/version_info.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto info = sorn_lib::cdp::parse_version_info(text);
  if (!info.ok()) FUZZ_CHECK(!info.error().empty(), "an empty error text");
  return 0;
}
