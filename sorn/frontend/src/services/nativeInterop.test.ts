import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fakeShell } from '../testing';
import { installCdpMonitor } from '../shell/cdpMonitor';
import {
  readAttachedTargetInfo,
  readClickElementResult,
  readConnectionStatus,
  readFlowStepResult,
  readLaunchChromeResult,
  readParseResult,
  readSendWsMessageResult,
  readStrategyDefinition,
  readTargetAttachedEvent,
  readTargetDestroyedEvent,
  readUnifiedWsRegistryResult,
  readWorkflowConfig,
  readWorkflowProgressEvent,
  readWorkflowResult,
  readWsRegistryUpdatedEvent,
} from './models';
import { NativeInterop } from './nativeInterop';
import { ReadError, type Reader } from './read';

const interop = new NativeInterop();
const config = { flows: [{ action: 'click', target: 'x', targetIndex: 1, selector: '#a', before: 2, after: 3 }] };

afterEach(() => {
  delete window.__SORN__;
});

describe('NativeInterop', () => {
  // [method call, command, args (absent: the name alone), reply]
  const table: [string, (i: NativeInterop) => Promise<unknown>, string, unknown[], unknown][] = [
    ['launchChrome', (i) => i.launchChrome('http://a'), 'launch_chrome', [{ url: 'http://a' }], { success: true, cdp_port: 9901, message: '' }],
    ['closeChrome', (i) => i.closeChrome(), 'close_chrome', [], null],
    ['getConnectionStatus', (i) => i.getConnectionStatus(), 'get_connection_status', [], { connected: false, cdp_port: null }],
    ['setParseStrategy', (i) => i.setParseStrategy('prog'), 'set_parse_strategy', [{ strategyId: 'prog' }], 'prog'],
    ['getStrategyOptions', (i) => i.getStrategyOptions(), 'get_strategy_options', [], {}],
    ['setStrategyOptions', (i) => i.setStrategyOptions({ a: 1 }), 'set_strategy_options', [{ options: { a: 1 } }], null],
    ['getCurrentStrategyDefinition', (i) => i.getCurrentStrategyDefinition(), 'get_current_strategy_definition', [],
      { id: 'p', name: 'P', description: '', http_behavior: '', ws_behavior: '', options: [] }],
    ['setHttpFilterFields', (i) => i.setHttpFilterFields(['a']), 'set_http_filter_fields', [{ fields: ['a'] }], null],
    ['setWsFilterPatterns', (i) => i.setWsFilterPatterns(['b']), 'set_ws_filter_patterns', [{ patterns: ['b'] }], null],
    ['executeStrategyCommand', (i) => i.executeStrategyCommand('c'), 'execute_strategy_command', [{ command: 'c', params: null }], [1]],
    ['evaluate', (i) => i.evaluate('t', '1+1'), 'evaluate', [{ targetId: 't', expression: '1+1' }], 2],
    ['log', (i) => i.log('info', 'm'), 'log_from_frontend', [{ level: 'info', message: 'm' }], null],
    ['sendWsMessage', (i) => i.sendWsMessage('t', 'r', 'm'), 'send_ws_message', [{ targetId: 't', requestId: 'r', message: 'm' }], { success: true }],
    ['getAllWsRegistry', (i) => i.getAllWsRegistry(), 'get_all_ws_registry', [], { count: 0, entries: [] }],
    ['getAllAttachedTargets', (i) => i.getAllAttachedTargets(), 'get_all_attached_targets', [], []],
    ['clickElement', (i) => i.clickElement('t', '#b'), 'click_element', [{ targetId: 't', selector: '#b' }],
      { success: false, error: 'no', selector: '#b', x: null, y: null, nodeId: null }],
    ['executeWorkflow', (i) => i.executeWorkflow(config), 'execute_workflow',
      [{ config: { flows: [{ action: 'click', target: 'x', target_index: 1, selector: '#a', before: 2, after: 3 }] } }],
      { success: true, completed_steps: 1, total_steps: 1, step_results: [], total_execution_time_ms: 5, abort_reason: null }],
    ['abortWorkflow', (i) => i.abortWorkflow(), 'abort_workflow', [], null],
    ['validateWorkflowJson', (i) => i.validateWorkflowJson('{}'), 'validate_workflow_json', [{ jsonStr: '{}' }], { flows: [] }],
  ];

  it.each(table)('%s invokes its command with exactly its keys', async (_name, run, command, args, reply) => {
    const shell = fakeShell({ [command]: reply });
    await run(interop);
    expect(shell.calls).toEqual([[command, ...args]]);
  });

  it('fails on a reply of the wrong shape, naming the key', async () => {
    fakeShell({
      get_connection_status: { connected: 'yes' },
      set_parse_strategy: 7,
      launch_chrome: { success: true, cdp_port: 1.5, message: '' },
      get_all_attached_targets: [{ targetId: 't', targetType: 'page', url: 'u', title: 5 }],
    });
    await expect(interop.getConnectionStatus()).rejects.toThrow('get_connection_status.connected: expected a boolean, found string');
    await expect(interop.setParseStrategy('prog')).rejects.toThrow(ReadError);
    await expect(interop.launchChrome('')).rejects.toThrow('cdp_port: expected an integer');
    await expect(interop.getAllAttachedTargets()).rejects.toThrow('get_all_attached_targets[0].title: expected a string, found number');
  });

  it('reads a reply that leaves keys out with their defaults', async () => {
    fakeShell({ launch_chrome: { success: true, cdp_port: 9901 }, validate_workflow_json: { flows: [{ target: 'x' }] } });
    expect(await interop.launchChrome('http://a')).toEqual({ success: true, cdpPort: 9901, message: '' });
    expect(await interop.validateWorkflowJson('{"flows":[{"target":"x"}]}')).toEqual({
      valid: true,
      config: { flows: [{ action: 'click', target: 'x', targetIndex: 0, selector: '', before: 0, after: 0 }] },
    });
  });

  it('passes a rejection on with the native text', async () => {
    fakeShell({ close_chrome: () => { throw 'CDP에 연결되어 있지 않습니다.'; } });
    await expect(interop.closeChrome()).rejects.toThrow('CDP에 연결되어 있지 않습니다.');
  });

  it('validateWorkflowJson never throws', async () => {
    fakeShell({ validate_workflow_json: () => { throw 'Invalid JSON: expected value at line 1 column 1'; } });
    expect(await interop.validateWorkflowJson('nope')).toEqual({
      valid: false,
      error: 'Invalid JSON: expected value at line 1 column 1',
    });
    fakeShell({ validate_workflow_json: { flows: 3 } });
    expect((await interop.validateWorkflowJson('{"flows":3}')).valid).toBe(false);
    delete window.__SORN__;
    expect((await interop.validateWorkflowJson('{}')).error).toBe('the page interface is missing');
  });
});

describe('models', () => {
  it('read by their JSON keys; nulls are absent values', () => {
    expect(readConnectionStatus({ connected: true, cdp_port: 9901 }, '')).toEqual({ connected: true, cdpPort: 9901 });
    expect(readWorkflowProgressEvent({ current_step: 0, total_steps: 2, step_result: null, status: 'running' }, '')).toEqual({
      currentStep: 0,
      totalSteps: 2,
      stepResult: undefined,
      status: 'running',
    });
    const def = readStrategyDefinition(
      {
        id: 'x', name: 'X', description: '', http_behavior: '', ws_behavior: '',
        options: [{ key: 'k', label: 'K', option_type: { type: 'range', min: 0, max: 5, step: 0.5 }, default: 1, required: false, visible: true }],
      },
      '',
    );
    expect(def.options[0]).toMatchObject({ key: 'k', hint: undefined, optionType: { type: 'range', min: 0, max: 5, step: 0.5 } });
  });

  // Nested models are read through the model that holds them.
  const definitionWith = (option: unknown) => ({ id: 'i', name: 'n', description: 'd', http_behavior: 'h', ws_behavior: 'w', options: [option] });
  const option = { key: 'k', label: 'K', option_type: { type: 'select', min: 1, max: 2, step: 1, choices: [{ value: 'v', label: 'V' }] }, default: 3, hint: 'h', required: true, visible: false };
  const step = { action: 'close', target: 't', target_index: 2, selector: '#s', before: 5, after: 6 };
  const stepResult = { step_index: 1, success: true, error: 'e', matched_target_id: 'm', matched_target_url: 'u', x: 1.5, y: 2.5, execution_time_ms: 7 };
  const entry = { targetId: 't', requestId: 'r', patternName: 'p', url: 'u', readyState: 1, readyStateText: 'OPEN', bufferedAmount: 4 };

  // [model, reader, a reply with every key set to a value that is not its
  // default, the JSON that reads the same as the key being missing]
  const models: [string, Reader<unknown>, Record<string, unknown>, Record<string, unknown>][] = [
    ['ConnectionStatus', readConnectionStatus, { connected: true, cdp_port: 9901 }, { connected: false, cdp_port: null }],
    ['LaunchChromeResult', readLaunchChromeResult, { success: true, cdp_port: 9901, message: 'm' }, { success: false, cdp_port: null, message: '' }],
    ['StrategyDefinition', readStrategyDefinition, definitionWith(option),
      { id: '', name: '', description: '', http_behavior: '', ws_behavior: '', options: [] }],
    ['OptionDefinition', (v, w) => readStrategyDefinition(definitionWith(v), w).options[0], option,
      { key: '', label: '', option_type: { type: '' }, default: null, hint: null, required: false, visible: true }],
    ['OptionType', (v, w) => readStrategyDefinition(definitionWith({ ...option, option_type: v }), w).options[0].optionType, option.option_type,
      { type: '', min: null, max: null, step: null, choices: null }],
    ['Choice', (v, w) => readStrategyDefinition(definitionWith({ ...option, option_type: { type: 'select', choices: [v] } }), w).options[0].optionType.choices![0],
      { value: 'v', label: 'V' }, { value: '', label: '' }],
    ['AttachedTargetInfo', readAttachedTargetInfo, { targetId: 't', targetType: 'page', url: 'u', title: 'T' }, { targetId: '', targetType: '', url: '', title: '' }],
    ['ClickElementResult', readClickElementResult, { success: true, error: 'e', selector: 's', x: 1.5, y: 2, nodeId: 3 },
      { success: false, error: null, selector: '', x: null, y: null, nodeId: null }],
    ['SendWsMessageResult', readSendWsMessageResult, { success: true, error: 'e', pattern: 'p' }, { success: false, error: null, pattern: null }],
    ['UnifiedWsRegistryResult', readUnifiedWsRegistryResult, { count: 1, entries: [entry] }, { count: 0, entries: null }],
    ['UnifiedWsRegistryEntry', (v, w) => readUnifiedWsRegistryResult({ entries: [v] }, w).entries![0], entry,
      { targetId: '', requestId: '', patternName: '', url: '', readyState: 0, readyStateText: '', bufferedAmount: null }],
    ['WorkflowConfig', readWorkflowConfig, { flows: [step] }, { flows: [] }],
    ['FlowStep', (v, w) => readWorkflowConfig({ flows: [v] }, w).flows[0], step,
      { action: 'click', target: '', target_index: 0, selector: '', before: 0, after: 0 }],
    ['FlowStepResult', readFlowStepResult, stepResult,
      { step_index: 0, success: false, error: null, matched_target_id: null, matched_target_url: null, x: null, y: null, execution_time_ms: 0 }],
    ['WorkflowResult', readWorkflowResult,
      { success: true, completed_steps: 1, total_steps: 2, step_results: [stepResult], total_execution_time_ms: 9, abort_reason: 'a' },
      { success: false, completed_steps: 0, total_steps: 0, step_results: [], total_execution_time_ms: 0, abort_reason: null }],
    ['ParseResult', readParseResult, { parser_type: 'ws', strategy: 's', url: 'u', content_length: 3, data: { a: 1 }, timestamp: 't' },
      { parser_type: '', strategy: '', url: '', content_length: 0, data: null, timestamp: '' }],
    ['WsRegistryUpdatedEvent', readWsRegistryUpdatedEvent, { target_id: 't', request_id: 'r', url: 'u', pattern_name: 'p' },
      { target_id: '', request_id: '', url: '', pattern_name: '' }],
    ['TargetAttachedEvent', readTargetAttachedEvent, { target_id: 't', session_id: 's' }, { target_id: '', session_id: '' }],
    ['TargetDestroyedEvent', readTargetDestroyedEvent, { target_id: 't' }, { target_id: '' }],
    ['WorkflowProgressEvent', readWorkflowProgressEvent, { current_step: 1, total_steps: 2, step_result: stepResult, status: 'running' },
      { current_step: 0, total_steps: 0, step_result: null, status: '' }],
  ];

  it.each(models)('%s: each missing key leaves its default', (_name, read, full, defaults) => {
    expect(Object.keys(defaults).sort()).toEqual(Object.keys(full).sort());
    for (const key of Object.keys(full)) {
      const { [key]: _dropped, ...missing } = full;
      const expected = read({ ...full, [key]: defaults[key] }, '');
      expect(read(missing, ''), key).toEqual(expected);
      expect(expected, `${key} is set apart from its default in the sample`).not.toEqual(read(full, ''));
    }
  });

  // Every object of a read result, nested ones included.
  const objectsOf = (value: unknown, into = new Set<object>()): Set<object> => {
    if (typeof value === 'object' && value !== null) {
      into.add(value);
      for (const member of Object.values(value)) objectsOf(member, into);
    }
    return into;
  };
  // A caller that changes what it was handed must not change the next read.
  it.each(models)('%s: two reads of missing keys share no default object', (_name, read) => {
    const first = objectsOf(read({}, ''));
    expect([...objectsOf(read({}, ''))].filter((object) => first.has(object))).toEqual([]);
  });

  // Any JSON value is welcome under these keys.
  const anyKind = new Set(['data', 'default']);
  it.each(models)('%s: a present key of the wrong kind is refused, naming it', (_name, read, full) => {
    for (const key of Object.keys(full).filter((k) => !anyKind.has(k))) {
      const wrong = typeof full[key] === 'string' ? 1 : 'text';
      expect(() => read({ ...full, [key]: wrong }, 'reply'), key).toThrow(new RegExp(`\\.${key}: expected`));
    }
  });

  it.each([
    ['a negative time', () => readWorkflowConfig({ flows: [{ ...step, before: -1 }] }, 'r'), 'r.flows[0].before: expected a whole number of 0 or more'],
    ['a fractional count', () => readWorkflowResult({ completed_steps: 1.5 }, 'r'), 'r.completed_steps: expected an integer'],
    ['null for a text', () => readParseResult({ url: null }, 'r'), 'r.url: expected a string, found null'],
    ['a payload that is no object', () => readParseResult([], 'parse_result'), 'parse_result: expected an object, found array'],
  ])('refuses %s', (_name, read, text) => {
    expect(read).toThrow(text);
  });
});

describe('event subscriptions', () => {
  let shell: ReturnType<typeof fakeShell>;
  beforeEach(() => {
    shell = fakeShell();
    delete window.__cdpMonitor;
    installCdpMonitor();
  });

  it('keeps one subscription per event name: the later one replaces the earlier', async () => {
    const first: string[] = [];
    const second: string[] = [];
    const read = (v: unknown) => String((v as { t: string }).t);
    const a = await interop.listenEvent('target:destroyed', read, (t) => first.push(t));
    await interop.listenEvent('target:destroyed', read, (t) => second.push(t));
    expect(shell.listenerCount('target:destroyed')).toBe(1);
    shell.emit('target:destroyed', { t: 'x' });
    expect([first, second]).toEqual([[], ['x']]);
    // Disposing either handle ends whatever subscription the name has now.
    await a.dispose();
    expect(shell.listenerCount('target:destroyed')).toBe(0);
  });

  it('drops an unreadable payload for that delivery only', async () => {
    const got: string[] = [];
    await interop.listenEvent('target:destroyed', (v, where) => readParseResult(v, where).url, (u) => got.push(u));
    shell.emit('target:destroyed', { url: 5 });
    shell.emit('target:destroyed', { parser_type: 'ws', strategy: 's', url: 'u1', content_length: 1, data: {}, timestamp: 't' });
    expect(got).toEqual(['u1']);
  });

  it('unlistenAll ends every subscription; unlistenEvent of an unknown name does nothing', async () => {
    await window.__cdpMonitor!.listenEvent!('a', { OnEvent() {} });
    await window.__cdpMonitor!.listenEvent!('b', { OnEvent: () => Promise.reject(new Error('ignored')) });
    shell.emit('b', 1);
    await window.__cdpMonitor!.unlistenEvent!('c');
    await window.__cdpMonitor!.unlistenAll!();
    expect([shell.listenerCount('a'), shell.listenerCount('b')]).toEqual([0, 0]);
  });
});
