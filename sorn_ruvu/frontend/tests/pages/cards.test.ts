// Table cards, road canvases, bets, settings and the follow relay in
// Chromium, with the double of the page interface.
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from 'vitest';
import { installBridge, launchChromium, openSession, type Bridge, type Browser, type Page, type Rule, type Session } from '@sorn/page-tests';
import { captureConsole, logMessages, recording, startAnswers } from './board';

let browser: Browser;
const sessions: { session: Session; bridge: Bridge }[] = [];

beforeAll(async () => {
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
});
afterAll(async () => {
  await browser?.close();
});
afterEach(async () => {
  for (const { session, bridge } of sessions.splice(0)) {
    bridge.dispose();
    await session.close();
  }
});

async function open(extra: Record<string, Rule> = {}) {
  const session = await openSession({ dist: inject('dist'), browser });
  const lines = captureConsole(session.page);
  await session.page.clock.install({ time: new Date(2026, 0, 2, 9, 5, 7) });
  const bridge = await installBridge(session.page, { answers: { ...startAnswers(), ws_send: { value: null }, save_settings: { value: null }, ...extra } });
  await session.page.goto(session.url('/index.html'));
  await expect.poll(() => lines.includes('page ready: is_sample_mode -> false')).toBe(true);
  sessions.push({ session, bridge });
  const page = session.page;
  page.setDefaultTimeout(8000);
  const frame = (value: unknown) => bridge.emit('tauri-on-message', typeof value === 'string' ? value : JSON.stringify(value));
  return { page, bridge, frame };
}

async function replay(bridge: Bridge) {
  for (const line of recording('evo-fake-site.jsonl')) await bridge.emit(line.event, line.payload);
}

// Counts the calls of the page's drawing functions.
async function countDraws(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown> & { __draws: number };
    w.__draws = 0;
    const original = w.drawBigRoad as (...a: unknown[]) => void;
    w.drawBigRoad = (...args: unknown[]) => {
      w.__draws++;
      original(...args);
    };
  });
  return () => page.evaluate(() => (window as unknown as { __draws: number }).__draws);
}

// Whether some pixel of the 12 x 12 cell is close to the colour.
function cellHas(page: Page, id: string, column: number, row: number, rgb: [number, number, number]) {
  return page.evaluate(
    ({ id, column, row, rgb }) => {
      const canvas = document.getElementById(id) as HTMLCanvasElement | null;
      if (!canvas) return false;
      const data = canvas.getContext('2d')!.getImageData(column * 12 + 1, row * 12 + 1, 10, 10).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i + 3] > 150 && Math.abs(data[i] - rgb[0]) < 40 && Math.abs(data[i + 1] - rgb[1]) < 40 && Math.abs(data[i + 2] - rgb[2]) < 40) return true;
      }
      return false;
    },
    { id, column, row, rgb },
  );
}

const BLUE: [number, number, number] = [0x3b, 0x82, 0xf6];
const RED: [number, number, number] = [0xef, 0x44, 0x44];
const GREEN: [number, number, number] = [0x4a, 0xde, 0x80];

describe('cards', () => {
  it('shows the recorded table in its sections and draws its road only when it changes', async () => {
    const { page, bridge, frame } = await open();
    const draws = await countDraws(page);
    await replay(bridge);
    await expect.poll(() => page.locator('[data-section="all"] .table-card .fw-bold').allTextContents()).toEqual(['Speed Baccarat 1']);
    expect(await page.locator('[data-section="top"] .table-card').count()).toBe(1);
    expect(await page.locator('.ranking-title').allTextContents()).toContain('상위 3개 방');
    // Count from the recorded road on: the board renders the last frames later.
    await expect.poll(() => cellHas(page, 'shoe-all-tbl1', 1, 1, RED)).toBe(true);
    const before = await draws();
    expect(before).toBeGreaterThan(0);
    await frame({ stype: 'timer', table_id: 'tbl1', value: '5' });
    await page.clock.runFor(1000);
    expect(await draws()).toBe(before);
    await frame({ stype: 'shoe', table_id: 'tbl1', shoe: 'PB', big_road: [['PN1', 'BN3']], bead_plate: [['BN0']] });
    await expect.poll(draws).toBeGreaterThan(before);
    const id = 'shoe-all-tbl1';
    expect(await cellHas(page, id, 0, 0, BLUE)).toBe(true);
    expect(await cellHas(page, id, 0, 0, GREEN)).toBe(true);
    expect(await cellHas(page, id, 0, 1, RED)).toBe(true);
    expect(await cellHas(page, id, 0, 1, GREEN)).toBe(true);
    expect(await cellHas(page, id, 0, 2, BLUE)).toBe(false);
  });

  it('follows the status frames with the bet buttons, sends two banker clicks and clears the error after 2500 ms', async () => {
    const { page, bridge, frame } = await open();
    await page.getByRole('button', { name: '접속' }).click();
    // Bets go out only once the page took the socket as open.
    await expect.poll(() => page.locator('[data-testid=connection]').textContent()).toBe('접속됨');
    await frame({ stype: 'table_list', tables: [{ tid: 'tbl1', title: 'T' }] });
    await frame({ stype: 'balance', balance: 10500.75 });
    await frame({ stype: 'new-game', table_id: 'tbl1', game_id: 'g1', game_no: '1-1' });
    const bank = page.locator('[data-section="all"] button', { hasText: /^뱅크$/ });
    await expect.poll(() => bank.isDisabled()).toBe(true);
    await frame({ stype: 'betsopen', table_id: 'tbl1', game_id: 'g1' });
    await expect.poll(() => bank.isDisabled()).toBe(false);
    await bank.click();
    await bridge.waitForCall('ws_send', 1);
    await bank.click();
    await bridge.waitForCall('ws_send', 2);
    expect(bridge.callsOf('ws_send').map((call) => call.args)).toEqual([
      { message: '{"ctype":"bet","data":{"tableId":"tbl1","gameId":"g1","gameNo":"1-1","balance":9500,"banker":1000}}' },
      { message: '{"ctype":"bet","data":{"tableId":"tbl1","gameId":"g1","gameNo":"1-1","balance":8500,"banker":2000}}' },
    ]);
    // From here the page's time moves only with runFor.
    await page.clock.pauseAt(new Date(2026, 0, 2, 9, 10, 0));
    await page.locator('[data-section="all"] button', { hasText: /^플레이어$/ }).click();
    const tooltip = page.locator('[data-section="all"] .bet-error-tooltip');
    // Renders wait for an animation frame, which the paused clock holds back.
    await page.clock.runFor(20);
    await expect.poll(() => tooltip.textContent()).toBe('이런 종류의 베팅은 허용되지 않습니다.');
    await page.clock.runFor(2380);
    expect(await tooltip.count()).toBe(1);
    await page.clock.runFor(200);
    await expect.poll(() => tooltip.count()).toBe(0);
    await frame({ stype: 'betsclosed', table_id: 'tbl1', game_id: 'g1' });
    await page.clock.runFor(20);
    await expect.poll(() => bank.isDisabled()).toBe(true);
  });
});

describe('settings', () => {
  it('keeps a port typed key by key while a table counts down: refuses 70000, saves 9100', async () => {
    const { page, bridge, frame } = await open();
    await frame({ stype: 'table_list', tables: [{ tid: 'tbl1', title: 'T' }] });
    await frame({ stype: 'timer', table_id: 'tbl1', value: '60' });
    const countdown = page.locator('[data-section="all"] .countdown-badge');
    await countdown.waitFor();
    await page.locator('button[aria-label="settings"]').click();
    await page.locator('.settings-check-item', { hasText: '상위 3개 방' }).locator('input').click();
    await bridge.waitForCall('save_settings');
    expect(bridge.callsOf('save_settings')[0].args).toEqual({
      settingsJson: '{"ws_port":9001,"show_top_rooms":false,"show_bottom_rooms":true,"show_tie_pair_rooms":true,"show_pattern_pick_rooms":true,"enable_pick_alarm":true}',
    });
    const port = page.locator('input.settings-input[type=number]');
    const hint = page.locator('.settings-hint').first();
    // As a person types: a key at a time, and the countdown renders the board
    // between the keys.
    const typePort = async (text: string) => {
      await port.click();
      await port.press('Control+a');
      await port.pressSequentially(text.slice(0, 2), { delay: 120 });
      const shown = await countdown.textContent();
      await expect.poll(() => countdown.textContent()).not.toBe(shown);
      await port.pressSequentially(text.slice(2), { delay: 120 });
      expect(await port.inputValue()).toBe(text);
      await port.press('Enter');
    };
    await typePort('70000');
    await expect.poll(() => hint.textContent()).toBe('ws://localhost:70000 로 접속합니다');
    expect(bridge.callsOf('save_settings')).toHaveLength(1);
    await typePort('9100');
    await expect.poll(() => port.locator('xpath=..').locator('.badge').textContent()).toBe('저장됨');
    expect(bridge.callsOf('save_settings')[1].args).toEqual({ settingsJson: expect.stringMatching(/^\{"ws_port":9100,/) });
    expect([await port.inputValue(), await hint.textContent()]).toEqual(['9100', 'ws://localhost:9100 로 접속합니다']);
    // The close button takes the panel's own frameless style.
    const close = page.locator('.pattern-panel-close');
    expect(await close.evaluate((button) => [getComputedStyle(button).borderTopStyle, getComputedStyle(button).backgroundColor])).toEqual([
      'none',
      'rgba(0, 0, 0, 0)',
    ]);
    await close.click();
    // The panel goes with the next render: reopen only once it has gone.
    await port.waitFor({ state: 'detached' });
    await page.locator('button[aria-label="settings"]').click();
    await port.waitFor();
    await expect.poll(() => port.locator('xpath=..').locator('.badge').count()).toBe(0);
  });
});

describe('follow relay', () => {
  it("copies the master's bet to the follower's ws_send, multiplied", async () => {
    const follower = await open({ follow_ws_connect: { value: '{"status":"connected"}' }, follow_ws_send: { value: null } });
    const relay = (args: unknown) => {
      // The relay hands the channel's bets to the followers who joined it.
      const message = (args as { message: string }).message;
      if (JSON.parse(message).htype === 'bett') void follower.bridge.emit('tauri-on-follow-message', message);
      return null;
    };
    const master = await open({ follow_ws_connect: { value: '{"status":"connected"}' }, follow_ws_send: relay });
    await master.frame({ stype: 'strategy_info', user_id: 'boss', strategy: 'evo', tags: { master: true } });
    await follower.frame({ stype: 'balance', balance: 50000 });
    for (const side of [master, follower]) {
      await side.frame({ stype: 'table_list', tables: [{ tid: 'tbl1', title: 'T' }] });
      await side.frame({ stype: 'new-game', table_id: 'tbl1', game_id: 'g1', game_no: '7' });
      await side.frame({ stype: 'betsopen', table_id: 'tbl1', game_id: 'g1' });
      await side.page.getByRole('button', { name: '접속' }).click();
      await expect.poll(() => side.page.locator('[data-testid=connection]').textContent()).toBe('접속됨');
      await side.page.locator('button[aria-label="settings"]').click();
      await side.page.getByRole('button', { name: '따라가기 시작' }).click();
    }
    await master.page.getByRole('button', { name: '채널열기' }).click();
    await expect.poll(() => master.page.locator('.sticky-header .badge', { hasText: '방송중: boss' }).count()).toBe(1);
    await follower.bridge.emit('tauri-on-follow-message', '{"htype":"rqm","mlist":["boss"]}');
    await follower.page.locator('select.settings-input').nth(1).selectOption('3');
    await follower.page.locator('select.settings-input').first().selectOption('boss');
    await follower.page.getByRole('button', { name: '채널접속' }).click();
    await expect.poll(() => follower.page.locator('.sticky-header .badge', { hasText: '수신중: boss' }).count()).toBe(1);
    await master.page.locator('.pattern-panel-close').click();
    await master.page.locator('[data-section="all"] button', { hasText: /^뱅크$/ }).click();
    await follower.bridge.waitForCall('ws_send');
    expect(follower.bridge.callsOf('ws_send')[0].args).toEqual({
      message: '{"ctype":"bet","data":{"tableId":"tbl1","gameId":"g1","gameNo":"7","balance":47000,"banker":3000}}',
    });
  });

  // The relay that passes on another channel's bets can pass on another
  // client's "start" as well.
  it("copies only the joined channel's bets after a start frame naming another", async () => {
    const { page, bridge, frame } = await open({ follow_ws_connect: { value: '{"status":"connected"}' }, follow_ws_send: { value: null } });
    const relayed = (message: unknown) => bridge.emit('tauri-on-follow-message', JSON.stringify(message));
    const bett = (target: string, player: number) =>
      relayed({ htype: 'bett', role: 'master', target, data: { ctype: 'bet', data: { tableId: 'tbl1', gameId: 'g1', gameNo: '7', balance: 1, player } } });
    await frame({ stype: 'balance', balance: 50000 });
    await page.locator('button[aria-label="settings"]').click();
    await page.getByRole('button', { name: '따라가기 시작' }).click();
    await relayed({ htype: 'rqm', mlist: ['boss', 'other'] });
    await page.getByRole('button', { name: '채널접속' }).click();
    await expect.poll(() => page.locator('.sticky-header .badge', { hasText: '수신중: boss' }).count()).toBe(1);
    await relayed({ htype: 'start', role: 'master', target: 'other' });
    await bett('other', 1000);
    await bett('boss', 2000);
    await bridge.waitForCall('ws_send');
    expect(bridge.callsOf('ws_send').map((call) => call.args)).toEqual([
      { message: '{"ctype":"bet","data":{"tableId":"tbl1","gameId":"g1","gameNo":"7","balance":48000,"player":2000}}' },
    ]);
    await expect.poll(() => logMessages(page)).toContain('[follow] 채널 참여 확인');
    expect(await page.locator('.sticky-header .badge', { hasText: '수신중: boss' }).count()).toBe(1);
  });
});
