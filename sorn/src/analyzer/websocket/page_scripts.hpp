#pragma once
// The page-side half of the socket registry: JavaScript texts run in a
// target's main world. Each window keeps `__wsRegistry` (key -> {ws, url,
// patternName}), `__wsPending` (sockets created after the interceptor, under
// "__pending_N" until bound to their DevTools request id) and one counter
// `__wsIdCounter` for both "__pending_N" and "__exposed_N" keys.
#include <string>

namespace sorn_lib::analyzer::websocket {

// Wraps window.WebSocket so every new socket is parked in __wsPending.
// Evaluates to {status: "INSTALLED" | "ALREADY_INSTALLED"}.
extern const std::string WS_INTERCEPTOR_SCRIPT;
// Installs the pattern-name table (a single "default" entry unless the page
// has its own). Evaluates to {status: "PATTERNS_INJECTED", patterns} or
// {status: "ALREADY_INJECTED"}.
extern const std::string WS_PATTERNS_SCRIPT;
// A function declaration for Runtime.callFunctionOn on an array of sockets:
// registers each one not yet known under "__exposed_N". Returns {added,
// total, results}.
extern const std::string EXPOSE_WS_FUNCTION;
// Looks for sockets in window properties and same-origin child frames and
// registers them under "__exposed_N". Evaluates to {foundInWindow,
// foundInGlobal, scanResults, added[, scanError]}.
extern const std::string SEARCH_WEBSOCKET_SCRIPT;

}  // namespace sorn_lib::analyzer::websocket
