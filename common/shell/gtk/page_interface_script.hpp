#pragma once
// The script the window injects into its top frame before the page's own
// scripts. It publishes window.__SORN__:
//   invoke(command, args) -> Promise of the JSON reply; rejected with the
//                             error text (a string)
//   listen(event, handler) -> unlisten function
//   openUrl(url)           -> Promise; "mailto:", "tel:", "http(s)://" only
// Calls travel as JSON text over the script message handler "sorn"; events
// come back through window.__SORN_EMIT__(name, payload_json_text).
#include <string_view>

namespace sorn::shell {

extern const std::string_view kPageInterfaceScript;

}  // namespace sorn::shell
