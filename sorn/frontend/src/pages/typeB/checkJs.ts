// Fixed probes of the socket interceptor's globals inside a page; nothing
// from outside is put into them.
export const CHECK_EXPRESSION = `(function () {
  var keys = function (o) { return o ? Object.keys(o) : []; };
  return {
    hasRegistry: !!window.__wsRegistry,
    registryKeys: keys(window.__wsRegistry),
    hasPending: !!window.__wsPending,
    pendingKeys: keys(window.__wsPending),
    hasInterceptor: !!window.__wsInterceptorInstalled,
    hasPatterns: !!window.__wsPatterns,
    patternKeys: keys(window.__wsPatterns)
  };
})()`;

export const DETAILS_EXPRESSION = `(function () {
  var out = {};
  var registry = window.__wsRegistry;
  if (!registry) return out;
  Object.keys(registry).forEach(function (key) {
    var entry = registry[key] || {};
    var ws = entry.ws;
    var isSocket = typeof WebSocket !== 'undefined' && ws instanceof WebSocket;
    out[key] = {
      hasWs: !!ws,
      wsType: isSocket ? 'WebSocket' : (ws ? ((ws.constructor && ws.constructor.name) || typeof ws) : 'none'),
      url: entry.url !== undefined ? entry.url : null,
      patternName: entry.patternName !== undefined ? entry.patternName : null,
      readyState: ws ? ws.readyState : -1
    };
  });
  return out;
})()`;
