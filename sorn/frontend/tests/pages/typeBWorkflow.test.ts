import { describe, expect, it } from 'vitest';
import type { Page } from '@sorn/page-tests';
import { usePageTest } from './support';

const t = usePageTest({ get_connection_status: { value: { connected: true, cdp_port: 9333 } }, get_all_ws_registry: { value: { count: 0, entries: [] } }, get_all_attached_targets: { value: [] } });

const ONE_STEP = '{"flows":[{"target":"lobby","selector":"#clickTestBtn","extra":1}]}';
const SENT = { config: { flows: [{ action: 'click', target: 'lobby', target_index: 0, selector: '#clickTestBtn', before: 0, after: 0 }] } };
const step = (over: Record<string, unknown>) => ({
  step_index: 0,
  success: true,
  error: null,
  matched_target_id: 'T1',
  matched_target_url: 'http://127.0.0.1/lobby',
  x: 12.4,
  y: 30.6,
  execution_time_ms: 8,
  ...over,
});
const progress = (current_step: number, total_steps: number, status: string, step_result: unknown = null) => ({ current_step, total_steps, step_result, status });

async function open(): Promise<Page> {
  const { page } = t.session;
  await page.goto(t.session.url('/strategy/type-b'));
  await page.getByLabel('Workflow JSON').waitFor();
  await expect.poll(() => page.getByTestId('debug-log').innerText()).toContain('Event listeners registered');
  return page;
}
const outcome = (page: Page) => page.getByRole('status').last().textContent();
const rows = (page: Page) => page.locator('.max-h-48 > div').allInnerTexts();

describe('workflow card', () => {
  it('validates through the native validator', async () => {
    t.bridge.answer('validate_workflow_json', (args) => {
      const { jsonStr } = args as { jsonStr: string };
      if (jsonStr.includes('bad')) throw 'Invalid JSON: missing field `target` at line 1 column 20';
      return { flows: [{ target: 'lobby' }] }; // the other keys at their defaults
    });
    const page = await open();
    const validate = page.getByRole('button', { name: 'Validate' });
    expect(await validate.isDisabled()).toBe(true);
    await page.getByLabel('Workflow JSON').fill(ONE_STEP);
    await validate.click();
    await expect.poll(() => outcome(page)).toBe('Valid: 1 steps');
    expect((await t.bridge.waitForCall('validate_workflow_json')).args).toEqual({ jsonStr: ONE_STEP });
    await page.getByLabel('Workflow JSON').fill('{"flows":[{"bad":1}]}');
    await validate.click();
    await expect.poll(() => outcome(page)).toBe('Validation failed');
    await page.getByText('Invalid JSON: missing field `target` at line 1 column 20', { exact: true }).waitFor();
    expect(await page.getByLabel('Workflow JSON').getAttribute('class')).toContain('border-red-500');
  });

  it.each([
    ['{}', 'No flows defined'],
    ['{"flows":[]}', 'No flows defined'],
    ['{"flows":[{"target":"x","before":-1}]}', 'flows[0].before: expected a whole number from 0 to 9007199254740991, found -1'],
  ])('refuses %s before sending anything', async (text, error) => {
    const page = await open();
    await page.getByLabel('Workflow JSON').fill(text);
    await page.getByRole('button', { name: 'Execute Workflow' }).click();
    await page.getByText(error, { exact: true }).waitFor();
    expect(t.bridge.callsOf('execute_workflow')).toEqual([]);
    expect(await page.getByText(/Running\.\.\./).count()).toBe(0);
  });

  it('runs with all six keys per step, shows progress rows, and a "completed" event ends the running mark before the reply', async () => {
    t.bridge.answer('execute_workflow', { hold: true });
    const page = await open();
    await page.getByLabel('Workflow JSON').fill(ONE_STEP);
    await page.getByRole('button', { name: 'Execute Workflow' }).click();
    const held = await t.bridge.waitForHeld('execute_workflow');
    expect(held.args).toEqual(SENT);
    await page.getByText('Running... (0/1)').waitFor();
    expect(await page.getByRole('button', { name: 'Abort' }).isDisabled()).toBe(false);
    await t.bridge.emit('workflow:progress', progress(0, 1, 'running'));
    await t.bridge.emit('workflow:progress', progress(0, 1, 'step_completed', step({})));
    await t.bridge.emit('workflow:progress', progress(1, 1, 'completed'));
    await page.getByRole('button', { name: 'Execute Workflow' }).waitFor();
    expect(await page.getByText(/Running\.\.\. \(/).count()).toBe(0);
    expect(await page.locator('.bg-blue-500.h-2').getAttribute('style')).toBe('width: 100%;');
    expect(await rows(page)).toEqual(['[0]\nOK - http://127.0.0.1/lobby (12, 31)(8 ms)']);
    held.resolve({ success: true, completed_steps: 1, total_steps: 1, step_results: [step({})], total_execution_time_ms: 12, abort_reason: null });
    await expect.poll(() => outcome(page)).toBe('Completed: 1/1 steps in 12ms');
    expect(await rows(page)).toHaveLength(1); // rows come from events only
  });

  it('Abort shows "Workflow aborted" until the run answers with its reason', async () => {
    t.bridge.answer('execute_workflow', { hold: true });
    t.bridge.answer('abort_workflow', { value: null });
    const page = await open();
    await page.getByLabel('Workflow JSON').fill('{"flows":[{"target":"a"},{"target":"b"},{"target":"c"}]}');
    await page.getByRole('button', { name: 'Execute Workflow' }).click();
    const held = await t.bridge.waitForHeld('execute_workflow');
    await t.bridge.emit('workflow:progress', progress(1, 3, 'running'));
    await expect.poll(() => page.locator('.bg-blue-500.h-2').getAttribute('style')).toBe('width: 33%;');
    await page.getByRole('button', { name: 'Abort' }).click();
    await expect.poll(() => outcome(page)).toBe('Workflow aborted');
    held.resolve({ success: false, completed_steps: 1, total_steps: 3, step_results: [step({})], total_execution_time_ms: 40, abort_reason: 'Aborted by user' });
    await expect.poll(() => outcome(page)).toBe('Failed at step 1: Aborted by user');
  });

  it.each([
    [{ reject: 'Workflow already running' }, 'Error: Workflow already running'],
    [{ value: { success: false, completed_steps: 0, total_steps: 1, step_results: [{ step_index: 0, success: false, execution_time_ms: 3, error: 'No target matched' }], total_execution_time_ms: 3, abort_reason: null } }, 'Failed at step 0: No target matched'],
  ])('an execute %j shows %j', async (rule, text) => {
    t.bridge.answer('execute_workflow', rule);
    const page = await open();
    await page.getByLabel('Workflow JSON').fill(ONE_STEP);
    await page.getByRole('button', { name: 'Execute Workflow' }).click();
    await expect.poll(() => outcome(page)).toBe(text);
  });

  it("a scheduled run's events fill the step list with no run started here", async () => {
    const page = await open();
    const url = `http://127.0.0.1/${'p'.repeat(34)}`;
    expect(url.length).toBe(51);
    await t.bridge.emit('workflow:progress', progress(0, 2, 'step_completed', step({ matched_target_url: url })));
    // A step result without its time is shown, with the time at 0.
    const { execution_time_ms: _time, ...untimed } = step({ step_index: 1, x: null, y: null });
    await t.bridge.emit('workflow:progress', progress(1, 2, 'step_completed', untimed));
    await t.bridge.emit('workflow:progress', progress(2, 2, 'step_failed', step({ step_index: 1, success: false, error: 'Target closed' })));
    await expect.poll(() => rows(page)).toEqual([
      `[0]\nOK - ${url.slice(0, 50)}... (12, 31)(8 ms)`,
      '[1]\nOK - http://127.0.0.1/lobby (, )(0 ms)',
      '[1]\nFAILED: Target closed(8 ms)',
    ]);
    expect(await page.getByText(`OK - ${url.slice(0, 50)}...`).getAttribute('title')).toBe(url);
    expect(await page.getByText('Execution Progress').count()).toBe(1);
  });
});
