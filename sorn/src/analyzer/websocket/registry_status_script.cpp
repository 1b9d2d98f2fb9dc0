#include "sorn/src/analyzer/websocket/registry_status_script.hpp"

#include "sorn/src/analyzer/websocket/page_text_cut.hpp"

namespace sorn_lib::analyzer::websocket {

// `sockets` has no prototype, so a registry key such as "__proto__" stays an
// ordinary member. Keys, URLs and pattern names come from the page: cut.
const std::string GET_ALL_STATUS_SCRIPT = std::string(R"js(
(function() {)js") + std::string(kCutTextFunction) + R"js(
    const registry = window.__wsRegistry || {};
    const pending = window.__wsPending || {};
    const debug = {
        hasRegistry: !!window.__wsRegistry,
        hasPending: !!window.__wsPending,
        hasInterceptor: !!window.__wsInterceptorInstalled,
        registryKeys: Object.keys(registry).map(cutText),
        pendingKeys: Object.keys(pending).map(cutText)
    };
    console.log('[CDP] GET_ALL_STATUS called:', debug);
    const stateTexts = { 0: 'CONNECTING', 1: 'OPEN', 2: 'CLOSING', 3: 'CLOSED' };
    const sockets = Object.create(null);
    for (const key of Object.keys(registry)) {
        const entry = registry[key];
        if (entry && entry.ws && typeof entry.ws.readyState === 'number' && typeof entry.ws.send === 'function') {
            const state = entry.ws.readyState;
            sockets[cutText(key)] = {
                url: cutText(entry.url),
                patternName: cutText(entry.patternName),
                readyState: state,
                readyStateText: Object.prototype.hasOwnProperty.call(stateTexts, state) ? stateTexts[state] : 'UNKNOWN',
                bufferedAmount: entry.ws.bufferedAmount
            };
        } else {
            console.warn('[CDP] Invalid entry in registry:', cutText(key), entry);
        }
    }
    const keys = Object.keys(sockets);
    console.log('[CDP] GET_ALL_STATUS result:', keys.length, keys);
    return { count: keys.length, sockets: sockets, debug: debug };
})()
)js";

}  // namespace sorn_lib::analyzer::websocket
