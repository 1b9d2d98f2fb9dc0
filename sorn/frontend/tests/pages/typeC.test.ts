import { describe, expect, it } from 'vitest';
import type { Page } from '@sorn/page-tests';
import { usePageTest } from './support';

const t = usePageTest({ set_http_filter_fields: { value: null }, set_ws_filter_patterns: { value: null } });

const logs = () => t.bridge.callsOf('log_from_frontend').map((c) => c.args);
async function open(): Promise<Page> {
  const { page } = t.session;
  await page.goto(t.session.url('/strategy/type-c'));
  await expect.poll(() => t.bridge.listenerCount('parse_result')).toBe(1);
  return page;
}

describe('Type-C filter page', () => {
  it('starts with its two texts, sends nothing but the strategy, and applies each list as split', async () => {
    const page = await open();
    const http = page.getByLabel('HTTP Target Fields');
    const ws = page.getByLabel('WS Filter Patterns');
    expect([await http.inputValue(), await ws.inputValue()]).toEqual(['id, type, status, data, result', 'ping, pong, update, message']);
    expect(t.bridge.callsOf('set_parse_strategy')).toEqual([{ command: 'set_parse_strategy', args: { strategyId: 'type_c' } }]);
    expect(t.bridge.callsOf('set_http_filter_fields')).toEqual([]);

    await http.fill(' id ,, type , ,');
    await page.getByRole('button', { name: 'Apply' }).first().click();
    expect((await t.bridge.waitForCall('set_http_filter_fields')).args).toEqual({ fields: ['id', 'type'] });
    await ws.fill(', ,');
    await page.getByRole('button', { name: 'Apply' }).last().click();
    expect((await t.bridge.waitForCall('set_ws_filter_patterns')).args).toEqual({ patterns: [] });
    await expect.poll(logs).toEqual([
      { level: 'info', message: 'HTTP filter applied: id, type' },
      { level: 'info', message: 'WS filter applied: ' },
    ]);
  });

  it('logs a rejected filter at "error" and leaves the page as it was', async () => {
    t.bridge.answer('set_ws_filter_patterns', { reject: 'type_c is not the active strategy' });
    const page = await open();
    await page.getByRole('button', { name: 'Apply' }).last().click();
    await expect.poll(logs).toEqual([{ level: 'error', message: 'Failed to apply WS filter: type_c is not the active strategy' }]);
    expect(await page.getByLabel('WS Filter Patterns').inputValue()).toBe('ping, pong, update, message');
  });

  it('sends a second Apply of the same list after the first has answered, in the order pressed', async () => {
    t.bridge.answer('set_http_filter_fields', { hold: true });
    const page = await open();
    const http = page.getByLabel('HTTP Target Fields');
    const apply = page.getByRole('button', { name: 'Apply' }).first();
    await http.fill('a');
    await apply.click();
    await http.fill('b');
    await apply.click();
    const first = await t.bridge.waitForHeld('set_http_filter_fields');
    expect(first.args).toEqual({ fields: ['a'] });
    expect(t.bridge.callsOf('set_http_filter_fields')).toHaveLength(1);
    first.resolve();
    expect((await t.bridge.waitForHeld('set_http_filter_fields')).args).toEqual({ fields: ['b'] });
  });

  it('lists every result newest first as MATCHED, keeping 100 and drawing 30, as text', async () => {
    const page = await open();
    await page.evaluate((count) => {
      const emit = (window as unknown as { __SORN_TEST__: { emit(e: string, p: unknown): void } }).__SORN_TEST__.emit;
      for (let i = 0; i < count; i++) {
        emit('parse_result', { parser_type: i % 2 ? 'ws' : 'http', strategy: 'type_c', url: `<b>u${i}</b>`, content_length: 1, data: { secret: 'not shown' }, timestamp: `T${i}` });
      }
    }, 101);
    await page.getByText('100 matched').waitFor();
    expect(await page.getByText('MATCHED', { exact: true }).count()).toBe(30);
    expect(await page.locator('.font-mono.truncate').first().textContent()).toBe('<b>u100</b>');
    expect(await page.getByText('not shown').count()).toBe(0);
    expect(await page.locator('b').count()).toBe(0);
  });
});
