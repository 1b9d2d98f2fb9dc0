// The page scripts in a fake window (a vm context with its own WebSocket
// class, console and iframe list). Results are compared by value, as
// Runtime.evaluate with returnByValue hands them over.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { execFileSync } = require('node:child_process');

const dump = process.env.SORN_PAGE_SCRIPTS_DUMP;
assert.ok(dump, 'SORN_PAGE_SCRIPTS_DUMP names the dump tool');
const scripts = JSON.parse(execFileSync(dump, { encoding: 'utf8' }));

// A socket class like the browser's: rejects URLs that are not ws(s) and
// records how it was called.
function makeWebSocketClass() {
  const WebSocket = class WebSocket {
    constructor(url, protocols) {
      if (typeof url !== 'string' || !/^wss?:\/\//.test(url)) {
        throw new SyntaxError(`Failed to construct 'WebSocket': The URL '${url}' is invalid.`);
      }
      this.url = url;
      this.argumentCount = arguments.length;
      this.protocols = protocols;
      this.readyState = 0;
    }
  };
  Object.assign(WebSocket, { CONNECTING: 0, OPEN: 1, CLOSING: 2, CLOSED: 3 });
  return WebSocket;
}

function makeWindow({ frames = [], globals = {} } = {}) {
  const logs = [];
  const sandbox = {
    WebSocket: makeWebSocketClass(),
    console: { log: (...items) => logs.push(items), warn: (...items) => logs.push(items) },
    document: { querySelectorAll: (selector) => (selector === 'iframe' ? frames : []) },
    ...globals,
  };
  sandbox.window = sandbox;
  const window = vm.createContext(sandbox);
  return {
    window,
    logs,
    run: (code) => vm.runInContext(code, window),
    expose: (list) => vm.runInContext(`(${scripts.EXPOSE_WS_FUNCTION})`, window).call(list),
  };
}

const byValue = (value) => JSON.parse(JSON.stringify(value));
const keys = (object) => Object.keys(object || {});

test('interceptor parks each new socket under a pending key and keeps the constructor intact', () => {
  const page = makeWindow();
  const Original = page.window.WebSocket;
  const before = new Original('wss://game.test/early');

  assert.deepEqual(byValue(page.run(scripts.WS_INTERCEPTOR_SCRIPT)), { status: 'INSTALLED' });
  const wrapper = page.window.WebSocket;
  assert.deepEqual(byValue(page.run(scripts.WS_INTERCEPTOR_SCRIPT)), { status: 'ALREADY_INSTALLED' });
  assert.equal(page.window.WebSocket, wrapper, 'no second wrapper');
  assert.equal(page.window.__OriginalWebSocket, Original);

  const plain = page.run("new WebSocket('wss://game.test/a')");
  const withProtocols = page.run("WebSocket('wss://game.test/b', ['v1'])");
  assert.equal(plain.constructor, Original, 'the browser object itself');
  assert.equal(plain.argumentCount, 1, 'undefined protocols are not passed on');
  assert.equal(withProtocols.argumentCount, 2);
  assert.deepEqual(byValue(withProtocols.protocols), ['v1']);
  assert.equal(page.run('WebSocket.OPEN'), 1);
  assert.equal(page.run('WebSocket.prototype'), Original.prototype);
  assert.ok(page.run('(s) => s instanceof WebSocket')(before));
  assert.ok(page.run('(s) => s instanceof WebSocket')(plain));

  assert.throws(() => page.run("new WebSocket('not a url')"), (error) => error.name === 'SyntaxError');
  assert.equal(page.window.__wsIdCounter, 2, 'a failed construction issues no key');
  assert.deepEqual(keys(page.window.__wsPending), ['__pending_1', '__pending_2']);
  const first = page.window.__wsPending.__pending_1;
  assert.equal(first.ws, plain);
  assert.equal(first.url, 'wss://game.test/a');
  assert.equal(first.patternName, 'default');
  assert.equal(typeof first.createdAt, 'number');
  assert.equal(plain.__tempId, '__pending_1');
  assert.equal(plain.__patternName, 'default');
  assert.deepEqual(keys(page.window.__wsRegistry), []);
  assert.deepEqual(page.logs[0].map(String), ['[CDP] WebSocket pending:', '__pending_1', '\u2192', 'wss://game.test/a', '(pattern:', 'default', ')']);
});

test('pattern table: a default entry, or the page own table, names sockets by first match', () => {
  const fresh = makeWindow();
  assert.deepEqual(byValue(fresh.run(scripts.WS_PATTERNS_SCRIPT)), { status: 'PATTERNS_INJECTED', patterns: ['default'] });
  assert.deepEqual(byValue(fresh.run(scripts.WS_PATTERNS_SCRIPT)), { status: 'ALREADY_INJECTED' });
  assert.equal(fresh.run('__wsPatterns.default.priority'), 99);

  const page = makeWindow();
  page.run("window.__wsPatterns = { lobby: { pattern: /lobby/, priority: 1 }, game: { pattern: /game|lobby/, priority: 0 }, off: { pattern: null } }");
  assert.deepEqual(byValue(page.run(scripts.WS_PATTERNS_SCRIPT)), { status: 'PATTERNS_INJECTED', patterns: ['lobby', 'game', 'off'] });
  page.run(scripts.WS_INTERCEPTOR_SCRIPT);
  const names = ['wss://x.test/lobby', 'wss://x.test/game', 'wss://x.test/other'].map(
    (url) => page.run(`new WebSocket('${url}')`).__patternName);
  assert.deepEqual(names, ['lobby', 'game', 'default']);
});

test('expose registers only sockets not yet known, continuing the shared counter', () => {
  const page = makeWindow();
  page.run(scripts.WS_INTERCEPTOR_SCRIPT);
  const pending = page.run("new WebSocket('wss://g.test/pending')");
  const registered = page.run("new WebSocket('wss://g.test/registered')");
  page.run("(s) => { __wsRegistry['R-1'] = { ws: s, url: s.url, patternName: 'default' }; delete __wsPending[s.__tempId]; s.__requestId = 'R-1'; }")(registered);
  const early = new page.window.__OriginalWebSocket('wss://g.test/early');
  const list = page.run('(a, b, c) => [a, null, { url: "" }, b, c]')(pending, registered, early);

  const result = byValue(page.expose(list));
  assert.equal(result.added, 1);
  assert.equal(result.total, 5);
  assert.deepEqual(result.results, [
    { url: 'wss://g.test/pending', skipped: true, reason: 'already_pending' },
    { url: 'wss://g.test/registered', skipped: true, reason: 'already_registered' },
    { url: 'wss://g.test/early', tempKey: '__exposed_3', patternName: 'default', readyState: 0 },
  ]);
  const entry = page.window.__wsRegistry.__exposed_3;
  assert.equal(entry.ws, early);
  assert.deepEqual(keys(entry), ['ws', 'url', 'patternName']);
  assert.equal(early.__requestId, '__exposed_3');

  assert.equal(byValue(page.expose(list)).added, 0, 'a second run finds it registered');
  assert.deepEqual(byValue(page.expose(undefined)), { added: 0, total: 0, results: [] });
});

test('search finds window sockets once and same-origin frame sockets on every run', () => {
  const child = makeWindow();
  child.run(scripts.WS_INTERCEPTOR_SCRIPT);
  child.run("window.childSocket = new WebSocket('wss://g.test/frame')");
  const crossOrigin = new Proxy({}, { get() { throw new Error('SecurityError'); }, ownKeys() { throw new Error('SecurityError'); } });
  const frames = [{ contentWindow: child.window }, { contentWindow: crossOrigin }, { contentWindow: null }];
  const page = makeWindow({ frames });
  Object.defineProperty(page.window, 'broken', { get() { throw new Error('getter'); }, enumerable: true });
  page.run("window.ws = new WebSocket('wss://g.test/main')");

  const first = byValue(page.run(scripts.SEARCH_WEBSOCKET_SCRIPT));
  assert.equal(first.foundInWindow, true);
  assert.equal(first.foundInGlobal, true);
  assert.equal(first.added, 2);
  assert.equal(first.scanError, undefined);
  assert.deepEqual(first.scanResults, [
    { property: 'ws', found: true },
    { property: 'ws', found: true },
    { property: 'iframe[0]:pending:__pending_1', found: true },
    { property: 'iframe[0]:childSocket', found: true },
  ]);
  assert.deepEqual(keys(page.window.__wsRegistry), ['__exposed_1', '__exposed_2']);
  assert.equal(page.window.__wsRegistry.__exposed_1.url, 'wss://g.test/main');
  assert.equal(page.window.__wsRegistry.__exposed_2.url, 'wss://g.test/frame');
  assert.deepEqual(keys(child.window.__wsRegistry), [], 'the frame registry is left alone');
  assert.deepEqual(keys(child.window.__wsPending), ['__pending_1'], 'the frame pending entry stays');

  const second = byValue(page.run(scripts.SEARCH_WEBSOCKET_SCRIPT));
  assert.equal(second.added, 1, 'the frame pending socket again, the window socket not');
  assert.deepEqual(keys(page.window.__wsRegistry), ['__exposed_1', '__exposed_2', '__exposed_3']);
});

// The longest string anywhere in a returned value.
function longestString(value) {
  if (typeof value === 'string') return value.length;
  if (value === null || typeof value !== 'object') return 0;
  return Math.max(0, ...Object.keys(value).map((key) => Math.max(key.length, longestString(value[key]))));
}

test('page strings the scripts hand back are cut to 8192 characters, other page values left out', () => {
  const long = 'x'.repeat(3 * 8192);
  const cut = long.slice(0, 8192);
  const url = 'wss://g.test/' + long;
  const page = makeWindow();
  page.window.__wsPatterns = { [long]: { pattern: /./ } };
  const patterns = byValue(page.run(scripts.WS_PATTERNS_SCRIPT));
  assert.deepEqual(patterns.patterns, [cut]);

  const early = new page.window.WebSocket(url);
  const exposed = byValue(page.expose([early])).results[0];
  assert.equal(exposed.url, url.slice(0, 8192));
  assert.equal(exposed.patternName, cut);

  page.window[long] = new page.window.WebSocket(url);
  const searched = byValue(page.run(scripts.SEARCH_WEBSOCKET_SCRIPT));
  assert.ok(searched.scanResults.some((entry) => entry.property === cut), JSON.stringify(searched.scanResults).slice(0, 200));
  assert.equal(longestString(searched), 8192);

  const socket = { readyState: 1, send() {}, bufferedAmount: 0 };
  page.window.__wsRegistry = { [long]: { ws: socket, url, patternName: long }, odd: { ws: socket, url, patternName: { big: long } } };
  page.window.__wsPending = { [long]: {} };
  const status = byValue(page.run(scripts.GET_ALL_STATUS_SCRIPT));
  assert.deepEqual(status.sockets[cut], { url: url.slice(0, 8192), patternName: cut, readyState: 1, readyStateText: 'OPEN', bufferedAmount: 0 });
  assert.deepEqual(status.sockets.odd, { url: url.slice(0, 8192), readyState: 1, readyStateText: 'OPEN', bufferedAmount: 0 });
  assert.deepEqual(status.debug.pendingKeys, [cut]);
  assert.equal(longestString(status), 8192);
});
