// The board's WebSocket URL readers. A URL parse_url accepts has a
// normalised text that reads back to itself; the request target of the
// secure path never carries characters a request line cannot.
#include "fuzz/fuzz_check.hpp"

#include "sorn_ruvu/src/net/ws_url.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace net = sorn_ruvu_lib::net;

namespace {

bool request_safe(std::string_view text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = net::parse_url(text); url.ok()) {
    auto again = net::parse_url(url->text);
    FUZZ_CHECK(again.ok(), "a normalised URL does not read");
    FUZZ_CHECK(again->text == url->text, "normalising twice changes the URL");
    FUZZ_CHECK(request_safe(url->target) && request_safe(url->authority), "a request target with blanks or controls");
  }
  if (auto uri = net::build_request_uri(text); uri.ok())
    FUZZ_CHECK(request_safe(uri->target) && request_safe(uri->authority), "a request target with blanks or controls");
  return 0;
}
