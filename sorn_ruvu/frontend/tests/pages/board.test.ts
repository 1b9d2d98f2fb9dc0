// The board page with the double of the page interface.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { installBridge, launchChromium, openSession, type Bridge, type Browser, type Session } from '@sorn/page-tests';
import { captureConsole, logMessages, recording, startAnswers } from './board';

let browser: Browser;
let session: Session;
let bridge: Bridge;
let consoleLines: string[];

beforeAll(async () => {
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
});
afterAll(async () => {
  await browser?.close();
});

async function open(answers = startAnswers()) {
  session = await openSession({ dist: inject('dist'), browser });
  consoleLines = captureConsole(session.page);
  // The page's clock: log lines carry this local time of day.
  await session.page.clock.install({ time: new Date(2026, 0, 2, 9, 5, 7) });
  bridge = await installBridge(session.page, { answers });
  await session.page.goto(session.url('/index.html'));
}

async function ready() {
  await expect.poll(() => consoleLines.includes('page ready: is_sample_mode -> false')).toBe(true);
}

async function emitFrame(frame: unknown) {
  await bridge.emit('tauri-on-message', typeof frame === 'string' ? frame : JSON.stringify(frame));
}

afterEach(async () => {
  bridge?.dispose();
  await session?.close();
});

describe('start', () => {
  beforeEach(async () => {
    await open();
  });

  it('runs the start sequence in order and registers for both events', async () => {
    await ready();
    expect(bridge.calls.map((call) => call.command)).toEqual(['get_settings', 'get_pattern_service', 'fetch_patterns', 'set_patterns', 'is_sample_mode']);
    expect(bridge.callsOf('fetch_patterns')[0].args).toEqual({ url: 'https://patterns.test/api/r/sorn/patt/search', user: 'me' });
    expect(await bridge.listenerCount('tauri-on-message')).toBe(1);
    expect(await bridge.listenerCount('tauri-on-follow-message')).toBe(1);
    expect(await session.page.title()).toBe('SornRuvu');
    expect(consoleLines.filter((line) => /^\[\d\d:\d\d:\d\d\] \[pattern\] /.test(line))).toHaveLength(2);
  });

  it('shows the empty states, the header forms and the balance bar', async () => {
    await ready();
    const page = session.page;
    await expect.poll(() => page.getByText('접속 버튼을 눌러 게임에 연결하세요.').count()).toBe(1);
    expect(await page.locator('.balance-bar').count()).toBe(0);
    await page.getByRole('button', { name: '접속' }).click();
    await expect.poll(() => page.getByText('테이블 목록을 기다리는 중...').count()).toBe(1);
    expect(await page.locator('.sticky-header .badge.bg-success').textContent()).toBe('접속됨');

    await emitFrame({ stype: 'balance', balance: 1000000 });
    await emitFrame('{"stype":"balance","balance":998765.5}');
    await expect.poll(() => page.locator('.balance-value').allTextContents()).toEqual(['1,000,000', '998,765', '-1,234']);
    expect(await page.locator('.balance-value').nth(2).getAttribute('class')).toBe('balance-value profit-negative');
  });

  it('keeps the log panel open while lines arrive', async () => {
    await ready();
    const page = session.page;
    const button = page.locator('button[data-bs-target="#logPanel"]');
    await button.click();
    const shown = () => page.locator('#logPanel').evaluate((panel) => panel.classList.contains('show') && !panel.classList.contains('collapsing'));
    await expect.poll(shown).toBe(true);
    for (let i = 0; i < 5; i++) await emitFrame({ stype: `kind-${i}` });
    await expect.poll(() => button.textContent()).toBe('로그 (7)');
    expect(await shown()).toBe(true);
    expect(await page.locator('#logPanel').isVisible()).toBe(true);
    expect((await logMessages(page)).at(-1)).toBe('[INFO] stype: kind-4');
    expect(await page.locator('#logPanel .log-entry').first().textContent()).toMatch(/^\[09:05:\d\d\] \[INFO\] stype: kind-4$/);
  });

  it('replays the recorded stream without an error line', async () => {
    await ready();
    const lines = recording('evo-fake-site.jsonl');
    for (const line of lines) await bridge.emit(line.event, line.payload);
    const page = session.page;
    await expect.poll(async () => (await logMessages(page)).filter((m) => m.startsWith('[table_list]'))).toEqual([
      '[table_list] 0개 테이블 수신',
      '[table_list] 0개 테이블 수신',
      '[table_list] 1개 테이블 수신',
    ]);
    const log = await logMessages(page);
    expect(log.filter((m) => m.startsWith('[ERROR]') || m.startsWith('[WARN]'))).toEqual([]);
    expect(log).toContain('[strategy_info] user=, strategy=evo, individualBet=True, master=False');
    await bridge.waitForCall('evaluate_results');
    expect(bridge.callsOf('match_patterns')[0].args).toEqual({ tid: 'tbl1', next1Ox: '' });
    expect(bridge.callsOf('evaluate_results')[0].args).toEqual({ tid: 'tbl1', shoe: 'PBB', next1Ox: '', pickBets: {} });
  });
});

describe('failures', () => {
  it('goes on after the settings and patterns failed', async () => {
    await open({ ...startAnswers(), get_settings: { reject: 'Lock error: x' }, fetch_patterns: { reject: 'HTTP 401 Unauthorized' } });
    await ready();
    // The log panel shows its lines at the board's next render.
    await expect
      .poll(() => logMessages(session.page))
      .toEqual(['[settings] 설정 로드 실패: Lock error: x', '[pattern] 서버 패턴 조회 실패: HTTP 401 Unauthorized']);
  });

  it('shows a user id and an error text holding markup literally', async () => {
    const markup = '<img src=x onerror="window.__hit=1">';
    await open({ ...startAnswers(), ws_connect: { reject: `WS connect error: ${markup}` } });
    await ready();
    const page = session.page;
    await emitFrame({ stype: 'strategy_info', user_id: markup, strategy: '<b>evo</b>', tags: { master: true } });
    await page.getByRole('button', { name: '접속' }).click();
    await expect.poll(() => page.locator('.alert-danger').textContent()).toBe(`WS connect error: ${markup}`);
    expect(await page.locator('.badge.bg-info').textContent()).toBe(markup);
    expect(await page.locator('.badge.bg-warning').textContent()).toBe('<b>evo</b>');
    expect(await page.locator('img, b').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __hit?: number }).__hit)).toBeUndefined();
  });

  it('shows the error banner without a page interface', async () => {
    session = await openSession({ dist: inject('dist'), browser });
    bridge = undefined as unknown as Bridge;
    await session.page.goto(session.url('/'));
    await expect.poll(() => session.page.locator('#error-ui').isVisible()).toBe(true);
    // The missing interface is the page's own error: the session reports it.
    await expect(session.close()).rejects.toThrow(/page interface is missing|setDotNetObject is missing/);
    session = undefined as unknown as Session;
  });
});
