/*
 * Builds the four page script texts at static initialisation by joining fixed JavaScript fragments
 * with compose. The interceptor parks each socket created after it runs in __wsPending. The
 * pattern script seeds __wsPatterns. The expose function and the search script move sockets found
 * later into __wsRegistry under "__exposed_N" keys. The shared fragments create missing globals,
 * pick a pattern name by URL and report sockets already registered or pending. The interceptor and
 * pattern scripts set a flag on window and return early on a second run. The expose function and
 * the window scans of the search script skip any socket knownReason reports.
 */
#include "sorn/src/analyzer/websocket/page_scripts.hpp"

#include "sorn/src/analyzer/websocket/page_text_cut.hpp"

#include <initializer_list>
#include <string_view>

namespace sorn_lib::analyzer::websocket {

namespace {

// Each script runs on its own, so the helpers they share are pasted into
// each text here rather than kept as page globals the page could change.

constexpr std::string_view kEnsureGlobals = R"js(
  if (!window.__wsRegistry) window.__wsRegistry = {};
  if (!window.__wsPending) window.__wsPending = {};
  if (!window.__wsIdCounter) window.__wsIdCounter = 0;
)js";

// The first entry of __wsPatterns, in its own key order, whose pattern
// accepts the URL names the socket; "default" otherwise.
constexpr std::string_view kPatternNameOf = R"js(
  function patternNameOf(url) {
    var patterns = window.__wsPatterns || {};
    var names = Object.keys(patterns);
    for (var i = 0; i < names.length; i++) {
      var entry = patterns[names[i]];
      if (entry && entry.pattern && entry.pattern.test(url)) return names[i];
    }
    return 'default';
  }
)js";

// Registration of a socket found without a request id, shared by the two
// searches: refused when it has no URL or is already registered or pending.
constexpr std::string_view kRegisterExposed = R"js(
  function hasKey(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
  }
  function knownReason(ws) {
    if (ws.__requestId && hasKey(window.__wsRegistry, ws.__requestId)) return 'already_registered';
    if (ws.__tempId && hasKey(window.__wsPending, ws.__tempId)) return 'already_pending';
    return null;
  }
  function registerExposed(ws) {
    var patternName = patternNameOf(ws.url);
    window.__wsIdCounter += 1;
    var key = '__exposed_' + window.__wsIdCounter;
    window.__wsRegistry[key] = { ws: ws, url: ws.url, patternName: patternName };
    ws.__requestId = key;
    ws.__patternName = patternName;
    return key;
  }
)js";

// Joins the parts in order with no separator. Every fragment starts on a fresh line, so a pasted
// function declaration never runs into the text before it.
std::string compose(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (auto part : parts) text += part;
  return text;
}

}  // namespace

// The __wsInterceptorInstalled check comes before any wrapping, so a second run does not wrap the
// wrapper. Each construction bumps the shared counter, so a key such as "__pending_3" never
// repeats an "__exposed_N" key made in the same window. The four readyState constants are copied
// onto the replacement, so comparisons such as WebSocket.OPEN in the send script still work after
// window.WebSocket is swapped.
const std::string WS_INTERCEPTOR_SCRIPT = compose({R"js((function () {
  if (window.__wsInterceptorInstalled) return { status: 'ALREADY_INSTALLED' };
  var OriginalWebSocket = window.WebSocket;)js",
                                                   kEnsureGlobals, kPatternNameOf, R"js(
  // Returning the real socket makes `new WebSocket(...)` yield the browser's
  // own object; nothing of its behaviour is touched.
  var Interceptor = function WebSocket(url, protocols) {
    var ws = protocols !== undefined ? new OriginalWebSocket(url, protocols) : new OriginalWebSocket(url);
    var patternName = patternNameOf(url);
    window.__wsIdCounter += 1;
    var key = '__pending_' + window.__wsIdCounter;
    window.__wsPending[key] = { ws: ws, url: url, patternName: patternName, createdAt: Date.now() };
    ws.__tempId = key;
    ws.__patternName = patternName;
    console.log('[CDP] WebSocket pending:', key, '\u2192', url, '(pattern:', patternName, ')');
    return ws;
  };
  window.WebSocket = Interceptor;
  ['CONNECTING', 'OPEN', 'CLOSING', 'CLOSED'].forEach(function (name) {
    Interceptor[name] = OriginalWebSocket[name];
  });
  // instanceof and WebSocket.prototype keep naming the browser's prototype.
  Interceptor.prototype = OriginalWebSocket.prototype;
  window.__wsInterceptorInstalled = true;
  window.__OriginalWebSocket = OriginalWebSocket;
  return { status: 'INSTALLED' };
})())js"});

// A table the page already filled is kept as it is. Only when __wsPatterns is missing or empty is
// it replaced by the single catch-all "default" entry, whose /./ accepts any URL with at least one
// character. The flag makes a later run return ALREADY_INJECTED without touching the table. The
// names in the reply pass through cutText because the page chooses them.
const std::string WS_PATTERNS_SCRIPT = compose({R"js((function () {)js", kCutTextFunction, R"js(
  if (window.__wsPatternsInjected) return { status: 'ALREADY_INJECTED' };
  if (!window.__wsPatterns) window.__wsPatterns = {};
  if (Object.keys(window.__wsPatterns).length === 0) {
    window.__wsPatterns = { default: { pattern: /./, priority: 99 } };
  }
  window.__wsPatternsInjected = true;
  var names = Object.keys(window.__wsPatterns);
  console.log('[CDP] WebSocket patterns injected:', names);
  return { status: 'PATTERNS_INJECTED', patterns: names.map(cutText) };
})())js"});

// A bare function expression for Runtime.callFunctionOn, so the socket array arrives as `this`;
// any other receiver is treated as an empty list. Entries without a URL are dropped without a
// result, while known ones are reported as skipped with their reason. Example: for [a, b, null]
// where b is already pending, the reply has added 1, total 3 and two results.
const std::string EXPOSE_WS_FUNCTION = compose({R"js(function () {)js", kEnsureGlobals, kPatternNameOf,
                                                kRegisterExposed, kCutTextFunction, R"js(
  var list = Array.isArray(this) ? this : [];
  var added = 0;
  var results = [];
  for (var i = 0; i < list.length; i++) {
    var ws = list[i];
    if (!ws || !ws.url) continue;
    var reason = knownReason(ws);
    if (reason) {
      results.push({ url: cutText(ws.url), skipped: true, reason: reason });
      continue;
    }
    var key = registerExposed(ws);
    added += 1;
    results.push({ url: cutText(ws.url), tempKey: key, patternName: cutText(ws.__patternName), readyState: ws.readyState });
    console.log('[CDP EXPOSE] WebSocket registered:', key, '\u2192', ws.url);
  }
  console.log('[CDP EXPOSE] Done:', { total: list.length, added: added, registryKeys: Object.keys(window.__wsRegistry) });
  return { added: added, total: list.length, results: results };
})js"});

// Searches in three passes, in order: a fixed list of likely names, every own property of window,
// then each child iframe. A socket is recognised by its constructor's name, which interceptor-made
// sockets keep because the interceptor returns the browser's own object. A socket met in the first
// pass is met again in the second, but register then sees its __requestId in the registry, so
// added counts it once while scanResults lists it twice. Entries of a child's __wsPending are
// copied in with keys from this window's counter. Each read has its own try, so a throwing getter
// loses one property, not the scan.
const std::string SEARCH_WEBSOCKET_SCRIPT = compose({R"js((function () {)js", kEnsureGlobals, kPatternNameOf,
                                                     kRegisterExposed, kCutTextFunction, R"js(
  var result = { foundInWindow: false, foundInGlobal: false, scanResults: [], added: 0 };
  function isSocket(value) {
    return !!(value && value.constructor && value.constructor.name === 'WebSocket');
  }
  function register(ws, label) {
    if (!ws.url || knownReason(ws)) return;
    var key = registerExposed(ws);
    result.added += 1;
    console.log('[CDP SEARCH] WebSocket registered from', label, ':', key, '\u2192', ws.url);
  }

  var candidates = ['websocket', 'ws', 'socket', 'webSocket', 'connection', 'conn', 'sock', '_ws', '_websocket'];
  candidates.forEach(function (name) {
    try {
      var value = window[name];
      if (isSocket(value)) {
        result.foundInWindow = true;
        result.scanResults.push({ property: name, found: true });
        register(value, 'candidate:' + name);
      }
    } catch (e) {}
  });

  try {
    Object.getOwnPropertyNames(window).forEach(function (name) {
      try {
        var value = window[name];
        if (isSocket(value)) {
          result.foundInGlobal = true;
          result.scanResults.push({ property: cutText(name), found: true });
          register(value, 'global:' + name);
        }
      } catch (e) {}
    });
  } catch (e) {
    result.scanError = cutText(e && e.message !== undefined ? String(e.message) : String(e));
  }

  // Sockets of same-origin child frames go into this window's registry;
  // reading a cross-origin frame throws and skips that frame.
  try {
    var frames = document.querySelectorAll('iframe');
    for (var i = 0; i < frames.length; i++) {
      try {
        var child = frames[i].contentWindow;
        if (!child) continue;
        var pending = child.__wsPending || {};
        Object.keys(pending).forEach(function (childKey) {
          var entry = pending[childKey];
          if (!entry || !entry.ws || !entry.ws.url) return;
          window.__wsIdCounter += 1;
          var key = '__exposed_' + window.__wsIdCounter;
          window.__wsRegistry[key] = { ws: entry.ws, url: entry.ws.url, patternName: entry.patternName || 'default' };
          entry.ws.__requestId = key;
          result.added += 1;
          result.scanResults.push({ property: cutText('iframe[' + i + ']:pending:' + childKey), found: true });
          console.log('[CDP SEARCH] WebSocket from iframe[' + i + '] pending:', key, '\u2192', entry.ws.url);
        });
        Object.getOwnPropertyNames(child).forEach(function (name) {
          var label = 'iframe[' + i + ']:' + name;
          var value = child[name];
          if (isSocket(value)) {
            result.scanResults.push({ property: cutText(label), found: true });
            register(value, label);
          }
        });
      } catch (e) {}
    }
  } catch (e) {}

  console.log('[CDP SEARCH] Done:', result);
  return result;
})())js"});

}  // namespace sorn_lib::analyzer::websocket
