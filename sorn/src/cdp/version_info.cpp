/*
 * Parses the version endpoint body into a JSON document, then reads the six named text members
 * through a record reader. The record is returned only if the reader's finish step succeeds.
 */
#include "sorn/src/cdp/version_info.hpp"

#include "common/json/reader.hpp"

namespace sorn_lib::cdp {

sorn::Result<CdpVersionInfo> parse_version_info(std::string_view body) {
  auto document = sorn::json::parse_document(body);
  if (!document) return std::move(document).take_error();
  sorn::json::RecordReader r(*document, "struct CdpVersionInfo");
  CdpVersionInfo out;
  out.browser = r.text("Browser");
  out.protocol_version = r.text("Protocol-Version");
  out.user_agent = r.text("User-Agent");
  out.v8_version = r.text("V8-Version");
  out.webkit_version = r.text("WebKit-Version");
  out.web_socket_debugger_url = r.text("webSocketDebuggerUrl");
  // The reads above are accepted only when finish succeeds; otherwise its error is returned and
  // out is discarded.
  if (auto done = r.finish(); !done) return std::move(done).take_error();
  return out;
}

}  // namespace sorn_lib::cdp
