// The header map the board's HTTP commands build from a JSON object text:
// names lower case, and nothing a request line cannot carry.
#include "fuzz/fuzz_check.hpp"

#include "sorn_ruvu/src/net/http_client.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, value] : sorn_ruvu_lib::net::build_header_map(text)) {
    FUZZ_CHECK(!name.empty(), "an empty header name");
    for (unsigned char c : name) {
      FUZZ_CHECK(!(c >= 'A' && c <= 'Z'), "a header name not in lower case");
      FUZZ_CHECK(c > 0x20 && c < 0x7f && c != ':', "a header name a request cannot carry");
    }
    for (unsigned char c : value) FUZZ_CHECK(c != '\r' && c != '\n' && c != 0, "a header value that splits the request");
  }
  return 0;
}
