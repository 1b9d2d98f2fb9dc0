#pragma once
// Session ids never reach a log line in the clear: every URL a log line
// shows goes through `redact_session_ids`.
#include <string>
#include <string_view>

namespace sorn::log {

// The value of every "JSESSIONID=" (any case) up to the next '&', ';', '?',
// '#' or the end, replaced by "***".
std::string redact_session_ids(std::string_view text);

}  // namespace sorn::log
