/*
 * Builds the send script by writing the escaped request id and message as single-quoted constants
 * at the top of an IIFE, then the cutText helper, then the fixed body, which looks up the socket,
 * checks that it is open and sends. The constants must come first because the body reads them.
 */
#include "sorn/src/analyzer/websocket/send_script.hpp"

#include "sorn/src/analyzer/websocket/page_text_cut.hpp"

namespace sorn_lib::analyzer::websocket {
namespace {

// Reads only the registry's own keys, so a request id such as "constructor"
// finds nothing instead of an inherited property.
constexpr std::string_view kBody = R"js(
    console.log('[CDP] send_script called:', { requestId: requestId, messageLen: message.length });
    const registry = window.__wsRegistry;
    const entry = registry && Object.prototype.hasOwnProperty.call(registry, requestId) ? registry[requestId] : null;
    if (!entry || !entry.ws) {
        console.error('[CDP] send_script: NOT_FOUND in registry, keys:', registry ? Object.keys(registry) : []);
        return { success: false, error: 'NOT_FOUND', requestId: requestId };
    }
    const ws = entry.ws;
    console.log('[CDP] send_script: found WS, readyState:', ws.readyState);
    if (ws.readyState !== WebSocket.OPEN) {
        console.error('[CDP] send_script: NOT_OPEN, state:', ws.readyState);
        return { success: false, error: 'NOT_OPEN', readyState: ws.readyState };
    }
    try {
        console.log('[CDP] send_script: calling ws.send(), message:', message);
        ws.send(message);
        console.log('[CDP] send_script: ws.send() completed');
        return { success: true, requestId: requestId, patternName: cutText(entry.patternName) };
    } catch (e) {
        console.error('[CDP] send_script: SEND_FAILED:', e);
        return { success: false, error: 'SEND_FAILED', message: cutText(String((e && e.message) || e)) };
    }
})())js";

}  // namespace

std::string escape_js_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string build_send_script(std::string_view request_id, std::string_view message) {
  // This opening leaves the function and the statement open; kBody supplies the closing "})()".
  std::string script = "(function() {\n    const requestId = '";
  script += escape_js_string(request_id);
  script += "';\n    const message = '";
  script += escape_js_string(message);
  script += "';";
  script += kCutTextFunction;
  script += kBody;
  return script;
}

}  // namespace sorn_lib::analyzer::websocket
