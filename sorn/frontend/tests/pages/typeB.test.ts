import { describe, expect, it } from 'vitest';
import type { Page } from '@sorn/page-tests';
import { errorLines, usePageTest } from './support';

const t = usePageTest();

const EVENTS = ['parse_result', 'ws:registry_updated', 'target:attached', 'target:destroyed', 'workflow:progress'];
const LOBBY = { targetId: 'TARGET-0001-LOBBY', requestId: 'REQ-0001-ABCDEF', patternName: 'lobby', url: 'ws://127.0.0.1/lobby', readyState: 1, readyStateText: 'OPEN' };
const connected = { value: { connected: true, cdp_port: 9333 } };
const registry = { value: { count: 1, entries: [LOBBY] } };
const targets = { value: [{ targetId: 'TARGET-0001-LOBBY', targetType: 'page', url: 'http://127.0.0.1/lobby', title: 'Lobby' }] };

// Subscriptions go through the page's event monitor; record their order.
async function recordSubscriptions(page: Page) {
  await page.evaluate(() => {
    const monitor = window.__cdpMonitor!;
    const record: string[] = ((window as unknown as { __subscriptions: string[] }).__subscriptions = []);
    const listen = monitor.listenEvent!;
    const unlisten = monitor.unlistenEvent!;
    monitor.listenEvent = (name, reference) => (record.push(`listen ${name}`), listen(name, reference));
    monitor.unlistenEvent = (name) => (record.push(`unlisten ${name}`), unlisten(name));
  });
}
const subscriptions = (page: Page) => page.evaluate(() => (window as unknown as { __subscriptions: string[] }).__subscriptions);
const logText = (page: Page) => page.getByTestId('debug-log').innerText();

async function openConnected() {
  t.bridge.answer('get_connection_status', connected);
  t.bridge.answer('get_all_ws_registry', registry);
  t.bridge.answer('get_all_attached_targets', targets);
  const { page } = t.session;
  await page.goto(t.session.url('/strategy/type-b'));
  await page.getByRole('button', { name: /lobby/ }).waitFor();
  await expect.poll(() => logText(page)).toContain('Event listeners registered');
  return page;
}

describe('Type-B start and leave', () => {
  it('sets the strategy, reads the status, refreshes both lists, then subscribes in order; leaving disposes in order', async () => {
    t.bridge.answer('set_parse_strategy', { hold: true });
    // The header asks first and hears "disconnected", so only the page's own start refreshes.
    let asked = 0;
    t.bridge.answer('get_connection_status', () => ({ connected: asked++ > 0, cdp_port: 9333 }));
    t.bridge.answer('get_all_ws_registry', registry);
    t.bridge.answer('get_all_attached_targets', targets);
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/type-b'));
    const held = await t.bridge.waitForHeld('set_parse_strategy');
    await recordSubscriptions(page);
    await page.getByText('Type-B: Detailed Analysis').waitFor();
    expect(t.bridge.callsOf('get_all_ws_registry')).toEqual([]);
    expect(await t.bridge.listenerCount('parse_result')).toBe(0);
    held.resolve('type_b');
    await expect.poll(() => subscriptions(page)).toEqual(EVENTS.map((e) => `listen ${e}`));
    const order = t.bridge.calls.map((c) => c.command).filter((c) => !['log_from_frontend', 'get_current_strategy_definition', 'get_strategy_options'].includes(c));
    expect(order).toEqual(['get_connection_status', 'set_parse_strategy', 'get_connection_status', 'get_all_ws_registry', 'get_all_attached_targets']);
    expect(t.bridge.callsOf('set_parse_strategy')).toEqual([{ command: 'set_parse_strategy', args: { strategyId: 'type_b' } }]);
    for (const e of EVENTS) expect(await t.bridge.listenerCount(e)).toBe(1);

    await page.evaluate(() => {
      history.pushState(null, '', '/strategy/type-c');
      dispatchEvent(new PopStateEvent('popstate'));
    });
    await expect.poll(async () => (await subscriptions(page)).filter((s) => s.startsWith('unlisten'))).toEqual(EVENTS.map((e) => `unlisten ${e}`));
    await page.getByText('Custom Filter Strategy').waitFor();
    (await t.bridge.waitForHeld('set_parse_strategy')).resolve('type_c');
    await expect.poll(() => t.bridge.listenerCount('parse_result')).toBe(1); // Type-C's own
    for (const e of EVENTS.slice(1)) expect(await t.bridge.listenerCount(e)).toBe(0);
  });

  it('a failing strategy call ends the start: no status read, no subscription, no option panel', async () => {
    t.bridge.answer('set_parse_strategy', { reject: 'Unknown strategy' });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/type-b'));
    await expect.poll(() => logText(page)).toContain('start sequence began');
    await page.getByRole('button', { name: 'App Settings' }).waitFor();
    for (const e of EVENTS) expect(await t.bridge.listenerCount(e)).toBe(0);
    expect(await logText(page)).not.toContain('Connection status');
    expect(t.bridge.callsOf('get_current_strategy_definition')).toEqual([]);
  });
});

describe('Type-B events and connection', () => {
  it('refreshes on every registry, attach and destroy event only while connected; a disconnection empties the lists only', async () => {
    const page = await openConnected();
    await t.bridge.emit('parse_result', { parser_type: 'http', strategy: 'type_b', url: 'http://r', content_length: 3, data: { a: 1 }, timestamp: 'T1' });
    const before = [t.bridge.callsOf('get_all_ws_registry').length, t.bridge.callsOf('get_all_attached_targets').length];
    await t.bridge.emit('ws:registry_updated', { target_id: 'T', request_id: 'R', url: 'u', pattern_name: 'p' });
    await t.bridge.emit('ws:registry_updated', { target_id: 'T', request_id: 'R2', url: 'u', pattern_name: 'p' });
    await t.bridge.emit('target:attached', { target_id: 'T', session_id: 'S' });
    await t.bridge.emit('target:destroyed', { target_id: 'T' });
    await t.bridge.waitForCall('get_all_ws_registry', before[0] + 2);
    await t.bridge.waitForCall('get_all_attached_targets', before[1] + 2);

    t.bridge.answer('close_chrome', { value: null });
    await page.getByRole('button', { name: 'Close Chrome' }).click();
    await page.getByText('Connect to Chrome first to use WebSocket sender.').waitFor();
    await page.getByText('Connect to Chrome first to use DOM Click.').waitFor();
    await page.getByText('Connect to Chrome first to use Workflow Automation.').waitFor();
    const after = [t.bridge.callsOf('get_all_ws_registry').length, t.bridge.callsOf('get_all_attached_targets').length];
    await t.bridge.emit('ws:registry_updated', { target_id: 'T', request_id: 'R', url: 'u', pattern_name: 'p' });
    await t.bridge.emit('target:attached', { target_id: 'T', session_id: 'S' });
    await expect.poll(() => logText(page)).toContain('★ TargetAttached: target=T..., session=S...');
    expect([t.bridge.callsOf('get_all_ws_registry').length, t.bridge.callsOf('get_all_attached_targets').length]).toEqual(after);
    // Results, counters and the log stay.
    expect(await page.getByText('http://r').count()).toBe(1);
    expect(await page.getByText('Debug Log (').textContent()).not.toBe('Debug Log (0)');
    expect(await page.getByRole('button', { name: 'Check JS' }).isDisabled()).toBe(true);
  });

  it('shows results newest first with their data as text, counted by exact "http"', async () => {
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/type-b'));
    await expect.poll(() => logText(page)).toContain('Event listeners registered');
    const xss = '<img src=x onerror="document.title=1">';
    await t.bridge.emit('parse_result', { parser_type: 'http', strategy: 'type_b', url: xss, content_length: 3, data: { html: xss }, timestamp: 'T1' });
    await t.bridge.emit('parse_result', { parser_type: 'HTTP', strategy: 'type_b', url: 'second', content_length: 4, data: null, timestamp: 'T2' });
    await page.getByText('second').waitFor();
    const badges = await page.locator('.font-medium.rounded.text-xs').allTextContents();
    expect(badges).toEqual(['HTTP', 'HTTP']);
    expect(await page.getByText('View Data').count()).toBe(1);
    expect(await page.locator('img').count()).toBe(0);
    const stats = await page.getByText('HTTP Count').locator('..').locator('..').innerText();
    expect(stats.replace(/\s+/g, ' ')).toBe('HTTP Count 1 WS Count 1 Total 2');
  });
});

describe('Type-B sender and click', () => {
  it('sends the trimmed message to the selected socket and refuses a blank one', async () => {
    t.bridge.answer('send_ws_message', { value: { success: true, pattern: 'lobby' } });
    const page = await openConnected();
    expect(await page.getByRole('button', { name: /lobby/ }).getAttribute('aria-pressed')).toBe('true');
    const box = page.getByLabel('JSON Message');
    const send = page.getByRole('button', { name: 'Send Message' });
    await box.fill('  \n\t ');
    expect(await send.isDisabled()).toBe(true);
    await box.fill('\n  {"type": "ping"}  \n');
    await send.click();
    await page.getByText('Message sent successfully').waitFor();
    expect((await t.bridge.waitForCall('send_ws_message')).args).toEqual({
      targetId: LOBBY.targetId,
      requestId: LOBBY.requestId,
      message: '{"type": "ping"}',
    });
    expect(await logText(page)).toContain('SendWsMessage result: success=True, error=, pattern=lobby');
  });

  it.each([
    [{ value: { success: false, error: 'socket closed' } }, 'Failed: socket closed'],
    [{ value: { success: false } }, 'Failed: Unknown error'],
    [{ reject: 'no such socket' }, 'Error: no such socket'],
  ])('a send %j shows %j', async (rule, text) => {
    t.bridge.answer('send_ws_message', rule);
    const page = await openConnected();
    await page.getByLabel('JSON Message').fill('x');
    await page.getByRole('button', { name: 'Send Message' }).click();
    await page.getByText(text, { exact: true }).waitFor();
  });

  it('a failing registry refresh shows its outcome, logs to the core and keeps the list', async () => {
    const page = await openConnected();
    t.bridge.answer('get_all_ws_registry', { reject: 'core busy' });
    await page.getByRole('button', { name: 'Refresh', exact: true }).click();
    await page.getByText('Failed to get registry: core busy').waitFor();
    await expect.poll(() => errorLines(t.bridge)).toContain('Failed to get WS registry: core busy');
    expect(await page.getByRole('button', { name: /lobby/ }).count()).toBe(1);
    expect(await logText(page)).toContain('ERROR RefreshWsRegistry: core busy');
  });

  it.each([
    [{ value: { success: true, selector: '#b', x: 10.44, y: 20.5, nodeId: 7 } }, 'Clicked at (10, 21)', 'Selector: #bCoordinates: (10.4, 20.5)NodeId: 7'],
    [{ value: { success: false, error: 'Element not found', selector: '#b' } }, 'Element not found', 'Selector: #b'],
    [{ value: { success: false } }, 'Unknown error', 'Selector: '],
    [{ reject: 'target gone' }, 'Error: target gone', null],
  ])('a click %j shows %j', async (rule, text, details) => {
    t.bridge.answer('click_element', rule);
    const page = await openConnected();
    expect(await page.getByLabel(/Target \(page\/iframe\)/).inputValue()).toBe(LOBBY.targetId);
    await page.getByLabel('CSS Selector').fill('  #b ');
    await page.getByRole('button', { name: 'Click Element' }).click();
    await page.getByText(text, { exact: true }).waitFor();
    expect((await t.bridge.waitForCall('click_element')).args).toEqual({ targetId: LOBBY.targetId, selector: '#b' });
    const box = page.locator('.mt-3.font-mono');
    if (details === null) expect(await box.count()).toBe(0);
    else expect(await box.textContent()).toBe(details);
  });

  it('a failing target refresh shows "Failed: ..." in the click card', async () => {
    const page = await openConnected();
    t.bridge.answer('get_all_attached_targets', { reject: 'no browser' });
    await page.getByRole('button', { name: 'Refresh Targets' }).click();
    await page.getByText('Failed: no browser', { exact: true }).waitFor();
  });

  it('Check JS evaluates the two fixed probes in the selected target and logs their replies', async () => {
    const expressions: string[] = [];
    t.bridge.answer('evaluate', (args) => {
      const { expression } = args as { expression: string };
      expressions.push(expression);
      return expressions.length === 1 ? { hasRegistry: true, registryKeys: ['k'] } : { k: { hasWs: true, readyState: 1 } };
    });
    const page = await openConnected();
    await page.getByRole('button', { name: 'Check JS' }).click();
    await expect.poll(() => logText(page)).toContain('Registry Details: {"k":{"hasWs":true,"readyState":1}}');
    const log = await logText(page);
    expect(log).toContain('JS Check Result: {"hasRegistry":true,"registryKeys":["k"]}');
    expect(log).toContain(`Checking target: ${LOBBY.targetId}`);
    expect(t.bridge.callsOf('evaluate').map((c) => (c.args as { targetId: string }).targetId)).toEqual([LOBBY.targetId, LOBBY.targetId]);
    // The probes run in a page and answer the interceptor's globals.
    const probed = await page.evaluate((source) => {
      (window as unknown as Record<string, unknown>).__wsRegistry = { a: { ws: { readyState: 1 }, url: 'u' }, b: {} };
      return source.map((s) => (0, eval)(s));
    }, expressions);
    expect(probed[0]).toEqual({ hasRegistry: true, registryKeys: ['a', 'b'], hasPending: false, pendingKeys: [], hasInterceptor: false, hasPatterns: false, patternKeys: [] });
    expect(probed[1]).toEqual({
      a: { hasWs: true, wsType: 'Object', url: 'u', patternName: null, readyState: 1 },
      b: { hasWs: false, wsType: 'none', url: null, patternName: null, readyState: -1 },
    });

    t.bridge.answer('evaluate', { reject: 'context gone' });
    await page.getByRole('button', { name: 'Check JS' }).click();
    await expect.poll(() => logText(page)).toContain('ERROR DebugCheckJsRegistry: context gone');
  });
});
