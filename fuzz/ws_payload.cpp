// The WebSocket payload decoder. The first byte picks the form: odd means
// the rest is taken as gzip bytes and sent in base64 (so mutations reach the
// inflater), even means the rest is the payload text as captured. Either the
// payload comes back unchanged, or it was base64 gzip and the result is
// UTF-8 within the cap.
#include "fuzz/fuzz_check.hpp"

#include "sorn/src/analyzer/websocket/payload_decode.hpp"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kCap = 64 << 10;

std::string base64(std::string_view bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string payload = (data[0] & 1) ? base64(rest) : std::string(rest);

  const std::string decoded = sorn_lib::analyzer::websocket::decode_ws_payload(payload, kCap);
  if (decoded == payload) return 0;
  FUZZ_CHECK(payload.starts_with("H4sI"), "a payload without the gzip signature was changed");
  FUZZ_CHECK(decoded.size() <= kCap, "inflated past the cap");
  FUZZ_CHECK(g_utf8_validate(decoded.data(), static_cast<gssize>(decoded.size()), nullptr),
             "decoded text is not UTF-8");
  return 0;
}
