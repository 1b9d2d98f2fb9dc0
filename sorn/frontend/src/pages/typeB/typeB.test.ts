import { beforeEach, describe, expect, it } from 'vitest';
import type { AttachedTargetInfo, FlowStepResult, ParseResult, UnifiedWsRegistryEntry, WorkflowResult } from '../../services/models';
import { NativeInterop } from '../../services/nativeInterop';
import { installCdpMonitor } from '../../shell/cdpMonitor';
import { fakeShell, settle } from '../../testing';
import { appendLine, jsonText, logLine, show } from './debugLog';
import { chooseClickTarget, chooseSocket, displayName, shortTargetId } from './targetNames';
import { TypeBConsole } from './typeBConsole';
import { barPercent, outcomeText, stepRowText } from './workflowView';
import { readWorkflowText } from './workflowText';

const ws = (targetId: string, requestId: string, readyState = 1): UnifiedWsRegistryEntry => ({
  targetId,
  requestId,
  patternName: 'p',
  url: 'ws://x',
  readyState,
  readyStateText: readyState === 1 ? 'OPEN' : 'CLOSED',
});
const target = (targetId: string, targetType: string, title = '', url = ''): AttachedTargetInfo => ({ targetId, targetType, title, url });

describe('names', () => {
  it.each([
    ['12345678', '12345678'],
    ['123456789', '12345678...'],
    ['', ''],
  ])('ShortTargetId of %j is %j', (id, short) => expect(shortTargetId(id)).toBe(short));

  it.each([
    [target('t', 'page', 'Lobby', 'http://a'), '[page] Lobby'],
    [target('t', 'iframe', '', 'x'.repeat(40)), `[iframe] ${'x'.repeat(40)}`],
    [target('t', 'page', '', 'x'.repeat(41)), `[page] ${'x'.repeat(40)}...`],
  ])('DisplayName %#', (t, name) => expect(displayName(t)).toBe(name));
});

describe('selection after a refresh', () => {
  const a = ws('A', '1', 3);
  const b = ws('B', '2', 1);
  it.each([
    ['keeps the current socket (same target and request id, even with a new state)', [ws('A', '1', 1), b], a, a, 'kept'],
    ['else the first open one', [a, b], ws('A', '9'), b, 'open'],
    ['else the first', [a, ws('C', '3', 0)], undefined, a, 'first'],
    ['nothing from an empty list', [], a, undefined, 'none'],
  ] as const)('%s', (_, entries, current, chosen, why) => {
    const choice = chooseSocket(entries, current);
    expect(choice.entry).toBe(chosen);
    expect(choice.why).toBe(why);
  });

  it.each([
    ['keeps a listed target', [target('p1', 'page'), target('p2', 'page')], 'p2', 'p2', false],
    ['takes the first page target when the current is gone', [target('f', 'iframe'), target('p', 'page')], 'gone', 'p', true],
    ['takes the first page target when none is chosen', [target('p', 'page')], '', 'p', true],
    ['leaves the selection without a page target', [target('f', 'iframe')], 'gone', 'gone', false],
  ] as const)('click target: %s', (_, targets, current, id, auto) => {
    expect(chooseClickTarget(targets, current)).toEqual({ id, auto });
  });
});

describe('debug log', () => {
  it('prefixes local time with milliseconds and keeps the newest 100', () => {
    expect(logLine(new Date(2026, 0, 2, 3, 4, 5, 6), 'x')).toBe('[03:04:05.006] x');
    expect(logLine(new Date(2026, 0, 2, 23, 59, 59, 999), '')).toBe('[23:59:59.999] ');
    let lines: string[] = [];
    for (let i = 0; i < 101; i++) lines = appendLine(lines, String(i));
    expect(lines.length).toBe(100);
    expect([lines[0], lines[99]]).toEqual(['1', '100']);
  });

  it.each([
    [true, 'True'],
    [false, 'False'],
    [undefined, ''],
    [null, ''],
    [1.5, '1.5'],
    [100, '100'],
    ['t', 't'],
  ])('prints %j as %j', (v, s) => expect(show(v)).toBe(s));

  it('writes evaluate replies as JSON text', () => {
    expect(jsonText({ a: [1, 'b'], c: null })).toBe('{"a":[1,"b"],"c":null}');
    expect(jsonText(undefined)).toBe('null');
  });
});

describe('results and counters', () => {
  const result = (parserType: string, url = 'u'): ParseResult => ({ parserType, strategy: 'type_b', url, contentLength: 1, data: null, timestamp: 't' });

  it('keeps 100 newest first, counts exact "http" only, and Clear zeroes all', () => {
    fakeShell();
    const page = new TypeBConsole(new NativeInterop(), () => {});
    for (let i = 0; i < 100; i++) page.onParseResult(result('http', `h${i}`));
    page.onParseResult(result('HTTP', 'newest'));
    expect(page.parseResults.length).toBe(100);
    expect(page.parseResults[0].url).toBe('newest');
    expect(page.parseResults[99].url).toBe('h1');
    expect([page.httpCount, page.wsCount]).toEqual([100, 1]);
    page.clearResults();
    expect([page.parseResults.length, page.httpCount, page.wsCount]).toEqual([0, 0, 0]);
  });
});

describe('workflow editor reading', () => {
  const full = { action: 'click', target: '', targetIndex: 0, selector: '', before: 0, after: 0 };
  it.each([
    ['{}', { flows: [] }],
    ['{"flows":[]}', { flows: [] }],
    ['{"flows":[{"selector":"#b"}]}', { flows: [{ ...full, selector: '#b' }] }],
    ['{"x":{"y":[1]},"flows":[{"target":"t","before":1500,"z":null,"Action":"close"}]}', { flows: [{ ...full, target: 't', before: 1500 }] }],
    ['[[["close","^p"]]]', { flows: [{ ...full, action: 'close', target: '^p' }] }],
    ['[[{"action":"close","target":"x","target_index":2,"selector":"s","before":1,"after":2}]]', { flows: [{ action: 'close', target: 'x', targetIndex: 2, selector: 's', before: 1, after: 2 }] }],
  ])('reads %s', (text, config) => expect(readWorkflowText(text)).toEqual({ config }));

  it.each([
    ['{"flows":[{"target":"t","before":-1}]}', 'flows[0].before: expected a whole number from 0 to 9007199254740991, found -1'],
    ['{"flows":[{"target":"t","before":1.5}]}', 'flows[0].before: expected a whole number from 0 to 9007199254740991, found 1.5'],
    ['{"flows":[{"target":"t","before":"5"}]}', 'flows[0].before: expected a whole number from 0 to 9007199254740991, found the text "5"'],
    ['{"flows":[{"target":null}]}', 'flows[0].target: expected a text, found null'],
    ['{"flows":{}}', 'flows: expected a list of steps, found an object'],
    ['{"flows":[3]}', 'flows[0]: expected a step object, found 3'],
    ['[[], []]', 'workflow: expected one element (the flows), found an array'],
    ['"flows"', 'workflow: expected an object, found the text "flows"'],
  ])('refuses %s', (text, error) => expect(readWorkflowText(text)).toEqual({ error }));

  it('refuses text that is not JSON with the parser message', () => {
    const reading = readWorkflowText('{"flows": [');
    expect('error' in reading && reading.error.startsWith('Invalid JSON: ')).toBe(true);
  });
});

describe('workflow card texts', () => {
  const step = (over: Partial<FlowStepResult>): FlowStepResult => ({ stepIndex: 0, success: true, executionTimeMs: 5, ...over });
  const result = (over: Partial<WorkflowResult>): WorkflowResult => ({
    success: true,
    completedSteps: 1,
    totalSteps: 1,
    stepResults: [],
    totalExecutionTimeMs: 42,
    ...over,
  });

  it.each([
    [result({}), 'Completed: 1/1 steps in 42ms'],
    [result({ success: false, completedSteps: 1, totalSteps: 2, abortReason: 'Aborted by user', stepResults: [step({ error: 'x' })] }), 'Failed at step 1: Aborted by user'],
    [result({ success: false, completedSteps: 0, stepResults: [step({ success: false, error: 'No target' })] }), 'Failed at step 0: No target'],
    [result({ success: false, completedSteps: 0 }), 'Failed at step 0: '],
  ])('outcome %#', (r, text) => expect(outcomeText(r)).toBe(text));

  it('fills the bar by integer percent', () => {
    expect(barPercent(1, 3)).toBe(33);
    expect(barPercent(2, 3)).toBe(66);
    expect(barPercent(3, 3)).toBe(100);
    expect(barPercent(0, 0)).toBe(0);
  });

  it.each([
    [step({ matchedTargetUrl: 'http://a', x: 10.6, y: 20.4 }), 'OK - http://a (11, 20)'],
    [step({ matchedTargetUrl: 'u'.repeat(51) }), `OK - ${'u'.repeat(50)}... (, )`],
    [step({ matchedTargetUrl: 'u'.repeat(50) }), `OK - ${'u'.repeat(50)} (, )`],
    [step({ success: false, error: 'Element not found' }), 'FAILED: Element not found'],
  ])('step row %#', (s, text) => expect(stepRowText(s)).toBe(text));
});

describe('leaving the page', () => {
  const EVENTS = ['parse_result', 'ws:registry_updated', 'target:attached', 'target:destroyed', 'workflow:progress'];
  const entries = { count: 1, entries: [ws('T1', 'R1')] };
  beforeEach(() => {
    delete window.__cdpMonitor;
  });

  it('work that answers or arrives after leaving makes no native call', async () => {
    const held: ((reply: Promise<unknown>) => void)[] = [];
    const hold = () => new Promise((resolve) => held.push(resolve));
    const answers: Record<string, unknown> = {
      set_parse_strategy: 'type_b',
      get_connection_status: { connected: true, cdp_port: 9333 },
      get_all_ws_registry: entries,
      get_all_attached_targets: [target('T1', 'page')],
      log_from_frontend: null,
    };
    const shell = fakeShell(answers);
    installCdpMonitor();
    const page = new TypeBConsole(new NativeInterop(), () => {});
    await page.start(() => {});
    // A registry event and a connection report each start a refresh; both wait for the core.
    answers.get_all_ws_registry = hold;
    shell.emit('ws:registry_updated', { target_id: 'T1', request_id: 'R1', url: 'u', pattern_name: 'p' });
    void page.onConnectionChanged(true, 9333);
    await settle();
    expect(held).toHaveLength(2);
    await page.dispose();
    const before = shell.calls.length;
    // The core answers late, and an event delivered while leaving comes in.
    held[0](Promise.reject('core gone'));
    held[1](Promise.resolve(entries));
    void page.onTargetAttached({ targetId: 'T1', sessionId: 'S1' });
    void page.onWsRegistryUpdated({ targetId: 'T1', requestId: 'R1', patternName: 'p' });
    await settle();
    expect(shell.calls.slice(before)).toEqual([]);
    for (const e of EVENTS) expect(shell.listenerCount(e), e).toBe(0);
  });

  it.each(EVENTS)('leaving while the start subscribes to %s leaves no subscription behind', async (leaveAt) => {
    const shell = fakeShell({ set_parse_strategy: 'type_b', get_connection_status: { connected: false, cdp_port: null } });
    const monitor = installCdpMonitor();
    const page = new TypeBConsole(new NativeInterop(), () => {});
    const listen = monitor.listenEvent;
    monitor.listenEvent = async (name, reference) => {
      await listen(name, reference);
      if (name === leaveAt) void page.dispose();
    };
    await page.start(() => {});
    await settle();
    for (const e of EVENTS) expect(shell.listenerCount(e), e).toBe(0);
  });
});
