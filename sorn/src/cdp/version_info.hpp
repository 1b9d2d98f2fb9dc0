#pragma once
// CdpVersionInfo: the body of the DevTools endpoint's GET /json/version.
// Six text members, all required; others are skipped. Only the debugger URL
// is used, the rest is validated and dropped.
#include "common/core/result.hpp"

#include <string>
#include <string_view>

namespace sorn_lib::cdp {

struct CdpVersionInfo {
  std::string browser;                  // "Browser"
  std::string protocol_version;         // "Protocol-Version"
  std::string user_agent;               // "User-Agent"
  std::string v8_version;               // "V8-Version"
  std::string webkit_version;           // "WebKit-Version"
  std::string web_socket_debugger_url;  // "webSocketDebuggerUrl"
};

// The body must be exactly one JSON object (whitespace may follow). Errors
// are the reader's texts ("missing field `webSocketDebuggerUrl` at ...").
sorn::Result<CdpVersionInfo> parse_version_info(std::string_view body);

}  // namespace sorn_lib::cdp
