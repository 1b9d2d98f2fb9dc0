// The game pages with the page-interface double: parse results in, cards,
// roads, balance and the drawer out. The evo stream is a recording of what
// sorn-driver emitted for the fake game site (recordings/README.md).
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Page } from '@sorn/page-tests';
import { usePageTest } from './support';

const t = usePageTest({ execute_strategy_command: { reject: 'no strategy' } });

interface EventLine {
  event: string;
  payload: { data: Record<string, unknown> };
}

const recorded: EventLine['payload'][] = readFileSync(new URL('./recordings/evo-parse-results.jsonl', import.meta.url), 'utf8')
  .split('\n')
  .filter((line) => line.trim() !== '')
  .map((line) => (JSON.parse(line) as EventLine).payload);

function result(data: unknown, strategy = 'evo') {
  return { parser_type: 'websocket', strategy, url: 'wss://127.0.0.1/game', content_length: 10, data, timestamp: '2026-01-01T00:00:00Z' };
}

const definition = {
  id: 'evo', name: 'Evo', description: '', http_behavior: '', ws_behavior: '',
  options: [
    {
      key: 'shoe_display_type', label: 'Shoe display',
      option_type: { type: 'select', choices: [{ value: 'bigRoad', label: 'Big road' }, { value: 'beadPlate', label: 'Bead plate' }, { value: 'shoe', label: 'Shoe' }] },
      default: 'bigRoad', required: false, visible: true,
    },
  ],
};

const START = new Date('2026-03-01T10:00:00Z').getTime();

// Opens a game page on the page clock once it listens for parse results.
async function open(path: string) {
  const { page } = t.session;
  await page.clock.install({ time: START });
  await page.goto(t.session.url(path));
  await expect.poll(() => t.bridge.listenerCount('parse_result')).toBe(1);
  return page;
}

async function emit(page: Page, ...data: unknown[]) {
  for (const d of data) await t.bridge.emit('parse_result', result(d));
  await page.clock.runFor(150); // past the render throttle's window
}

async function emitRecorded(page: Page, until: (data: Record<string, unknown>) => boolean = () => false) {
  let i = 0;
  for (; i < recorded.length; i++) {
    await t.bridge.emit('parse_result', recorded[i]);
    if (until(recorded[i].data)) break;
  }
  await page.clock.runFor(150);
  return recorded.slice(i + 1);
}

const cardIds = (page: Page) => page.locator('.game-panel').evaluateAll((cards) => cards.map((c) => c.id));

// True when the canvas holds a pixel of a road circle (red or blue).
const roadDrawn = (page: Page, selector: string) =>
  page.locator(selector).first().evaluate((canvas: HTMLCanvasElement) => {
    const pixels = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b, a] = [pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]];
      if (a > 100 && (r > 180 && g < 120 && b < 120 || b > 180 && r < 120)) return true;
    }
    return false;
  });

describe('evo page on the recorded stream', () => {
  it('selects evo, then shows the tables in order with the game, COMPLETE and a drawn road', async () => {
    const page = await open('/strategy/evo');
    // The header asks for the status on its own; the start sequence follows the selection.
    const start = ['set_parse_strategy', 'get_connection_status', 'get_strategy_options'];
    const calls = t.bridge.calls.map((c) => c.command);
    expect(calls.slice(calls.indexOf('set_parse_strategy')).filter((c) => start.includes(c))).toEqual([
      'set_parse_strategy',
      'get_connection_status',
      'get_strategy_options',
    ]);
    await emitRecorded(page);
    // The strategy's name filter keeps the baccarat table only.
    expect(await cardIds(page)).toEqual(['panel-tbl1']);
    const card = page.locator('#panel-tbl1');
    expect(await card.locator('.table-name').textContent()).toBe('Speed Baccarat 1');
    expect(await card.locator('.table-name').getAttribute('title')).toBe('Speed Baccarat 1');
    expect(await card.getByText('ACTIVE', { exact: true }).count()).toBe(1);
    expect(await card.locator('.game-id').textContent()).toBe('Game #g1');
    expect(await card.locator('.box-result').textContent()).toBe('resultBANKER');
    expect(await card.getByText('COMPLETE').count()).toBe(1);
    await expect.poll(() => roadDrawn(page, '#panel-tbl1 canvas')).toBe(true);
    expect(await page.locator('.table-counts').textContent()).toBe('(1 active / 1 total)');
    expect(await page.getByText('1,000', { exact: true }).count()).toBe(2);
  });

  it('counts the timer down on the page clock and stops when bets close', async () => {
    const page = await open('/strategy/evo');
    await page.clock.pauseAt(START + 60_000);
    const rest = await emitRecorded(page, (d) => d.filter === 'game_signal' && d.signal_type === 'timer');
    const timer = page.locator('#panel-tbl1 .box-timer');
    const shown = await timer.textContent();
    expect(shown).toMatch(/^timer\d+s$/);
    const start = Number(shown!.slice(5, -1));
    await page.clock.runFor(1000);
    await expect.poll(() => timer.textContent()).toBe(`timer${start - 1}s`);
    const closed = rest.findIndex((p) => p.data.signal_type === 'betsclosed');
    for (const p of rest.slice(0, closed + 1)) await t.bridge.emit('parse_result', p);
    await page.clock.runFor(150);
    await expect.poll(() => timer.textContent()).toBe('timer0s');
    await page.clock.runFor(2000);
    expect(await timer.textContent()).toBe('timer0s');
  });

  it('shows the shuffle banner instead of the summary while the shoe is shuffled', async () => {
    const page = await open('/strategy/evo');
    const rest = await emitRecorded(page, (d) => d.filter === 'shuffle_signal' && d.shuffling === true);
    const card = page.locator('#panel-tbl1');
    await emit(page, { filter: 'shoe_summary', table_id: 'tbl1', summary: { total_games: 3, player_win_counter: 1, banker_win_counter: 2, tie_counter: 0 } });
    expect(await card.locator('.shuffle-banner').textContent()).toBe('Shuffling...');
    expect(await card.locator('.shoe-summary').count()).toBe(0);
    for (const p of rest) await t.bridge.emit('parse_result', p);
    await page.clock.runFor(150);
    await expect.poll(() => card.locator('.shoe-summary').textContent()).toBe('Summary:P 1B 2T 0|3 games');
    expect(await card.locator('.shuffle-banner').count()).toBe(0);
  });
});

describe('evo page', () => {
  it('removes inactive tables through the strategy command', async () => {
    t.bridge.answer('execute_strategy_command', { value: { success: true, removed_count: 1, removed_keys: ['b'] } });
    const page = await open('/strategy/evo');
    await emit(page, { filter: 'available_tables', tables: [{ key: 'a', name: 'A', active: true }, { key: 'b', name: 'B', active: false }] });
    await page.getByRole('button', { name: 'Remove Inactive (1)' }).click();
    expect((await t.bridge.waitForCall('execute_strategy_command')).args).toEqual({ command: 'remove_inactive_tables', params: null });
    await expect.poll(() => cardIds(page)).toEqual(['panel-a']);
    expect(await page.getByRole('button', { name: /Remove Inactive/ }).count()).toBe(0);
  });

  it('shows balances and profit, and a table named with markup as text', async () => {
    const page = await open('/strategy/evo');
    expect(await page.locator('.balance-bar').textContent()).toBe('초기잔고--현재잔고--손익금--');
    await emit(page, { balance: 10000 }, { balance: 8499.6 }, { filter: 'subscribe_table', table_id: '<b>x</b>' });
    expect(await page.locator('.balance-bar').textContent()).toBe('초기잔고10,000현재잔고8,500손익금-1,500');
    expect(await page.getByText('-1,500').getAttribute('class')).toBe('text-lg font-bold text-red-300');
    expect(await page.locator('.game-panel .table-name').textContent()).toBe('<b>x</b>');
    expect(await page.locator('.game-panel b').count()).toBe(0);
  });

  it('opens the option drawer and closes it by overlay, cross and Escape', async () => {
    t.bridge.answer('get_current_strategy_definition', { value: definition });
    const page = await open('/strategy/evo');
    const drawer = page.getByRole('complementary', { name: 'Strategy Options' });
    const options = page.getByRole('button', { name: 'Options' });
    await options.click();
    await drawer.waitFor();
    await page.mouse.click(10, 300); // the overlay
    await drawer.waitFor({ state: 'detached' });
    await options.click();
    await drawer.getByRole('button', { name: 'Close' }).click();
    await drawer.waitFor({ state: 'detached' });
    await options.click();
    await drawer.waitFor();
    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
  });

  it('switches every card to the shoe string when the display type changes to "shoe"', async () => {
    t.bridge.answer('get_current_strategy_definition', { value: definition });
    t.bridge.answer('get_strategy_options', { value: { shoe_display_type: 'bigRoad' } });
    const page = await open('/strategy/evo');
    await emit(page, { filter: 'available_tables', tables: [{ key: 'a', name: 'A', active: true }, { key: 'b', name: 'B', active: true }] });
    expect(await page.locator('.big-road-canvas').count()).toBe(2);
    await page.getByRole('button', { name: 'Options' }).click();
    await page.getByLabel('Shoe display').selectOption('shoe');
    await t.bridge.waitForCall('set_strategy_options');
    await page.clock.runFor(150);
    await expect.poll(() => page.locator('.shoe-string-canvas').count()).toBe(2);
    expect(await page.locator('.big-road-canvas').count()).toBe(0);
  });

  it('writes a failed option load to the console and still listens', async () => {
    t.bridge.answer('get_strategy_options', { reject: 'store closed' });
    const lines: string[] = [];
    t.session.page.on('console', (m) => lines.push(m.text()));
    await open('/strategy/evo');
    await expect.poll(() => lines).toContain('[StrategyEvo] LoadStrategyOptions error: store closed');
  });
});

describe('prog page', () => {
  it('names tables, configures them, shows signals under the table id and follows tablesorder', async () => {
    const page = await open('/strategy/prog');
    expect((await t.bridge.waitForCall('set_parse_strategy')).args).toEqual({ strategyId: 'prog' });
    const game = { table_id: '501', game_id: 'G7', game_value: 'G7', timer_value: '12', betsopen_received: true, dealing_started: true, player_cards: ['♥10'], banker_cards: ['♠A'], player_total: 10, banker_total: 1 };
    await emit(
      page,
      JSON.parse('{"filter":"table_name","table_count":3,"game":{"101":"Hundred","25":"Twenty","a":"Alpha"},"tables":[]}'),
      { filter: 'multitable', command: 'tableconfig', table_name: '25', table_id: '501', active: true },
      { filter: 'multitable', command: 'tableconfig', table_name: 'a', table_id: '502', active: true },
      { filter: 'game_signal', signal_type: 'card', table_id: '501', game_id: 'G7', table_games: [game] },
      { filter: 'statistic', signal_type: 'statistic', table_id: '501', data: { big_road: [['BN1']], bead_plate: [], shoe: 'B', seq: 1 } },
    );
    expect(await cardIds(page)).toEqual(['panel-101', 'panel-25', 'panel-a']);
    const card = page.locator('#panel-25');
    expect(await card.locator('.game-id').textContent()).toBe('Game #G7');
    expect(await card.locator('.player-total').textContent()).toBe('0');
    await expect.poll(() => roadDrawn(page, '#panel-25 canvas')).toBe(true);
    expect(await page.locator('.table-counts').textContent()).toBe('(2 active / 3 total)');
    await emit(page, { filter: 'multitable', command: 'tablesorder', count: 1, table_ids: ['501'] });
    expect(await page.locator('.table-counts').textContent()).toBe('(1 active / 3 total)');
    expect(await page.getByRole('button', { name: 'Remove Inactive (2)' }).count()).toBe(1);
  });
});
