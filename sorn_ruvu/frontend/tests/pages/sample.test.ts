// Sample mode end to end: the page's commands go to sorn_ruvu-driver started
// with SAMPLE=1, so the real engine answers the pattern steps.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, expect, inject, it } from 'vitest';
import { installBridge, launchChromium, openSession, startDriver, type Bridge, type Browser, type Driver, type Session } from '@sorn/page-tests';
import { captureConsole, driverPath } from './board';

let browser: Browser;
let session: Session;
let bridge: Bridge;
let driver: Driver;
let home: string;

beforeAll(async () => {
  home = mkdtempSync(path.join(tmpdir(), 'board-sample-'));
  mkdirSync(path.join(home, 'data'), { recursive: true });
  driver = startDriver(driverPath(inject('dist')), {
    env: { XDG_DATA_HOME: path.join(home, 'data'), HOME: home, TMPDIR: home, SAMPLE: '1', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' },
  });
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
  session = await openSession({ dist: inject('dist'), browser });
});

afterAll(async () => {
  bridge?.dispose();
  await session?.close();
  await browser?.close();
  const exit = await driver?.close();
  rmSync(home, { recursive: true, force: true });
  expect(exit).toEqual({ code: 0, signal: null });
});

it('shows the sample board', async () => {
  const page = session.page;
  const consoleLines = captureConsole(page);
  // The page's time stands still unless the test moves it; timers still run.
  const start = new Date(2026, 0, 2, 9, 5, 7).getTime();
  await page.clock.setFixedTime(start);
  bridge = await installBridge(page, { driver });
  await page.goto(session.url('/'));
  await expect.poll(() => consoleLines.includes('page ready: is_sample_mode -> true'), { timeout: 10000 }).toBe(true);

  await expect.poll(() => page.locator('.sticky-header').textContent(), { timeout: 10000 }).toContain('샘플 데이터 (오프라인)');
  await expect.poll(() => page.locator('.balance-value').allTextContents()).toEqual(['1,000,000', '1,050,000', '+50,000']);

  // The engine block of the sample ends with the statistics: the band shows then.
  await page.locator('.step-stats-toggle').waitFor({ timeout: 10000 });

  // The whole frame in one pass: its blocks in order, each element scoped
  // but the road canvases.
  const frame = await page.evaluate(() => {
    const main = document.querySelector('.main-content')!;
    return {
      blocks: [...main.children].map((element) => element.className),
      sections: [...main.querySelectorAll('.ranking-title')].map((title) => `${title.className}|${title.textContent}`),
      unscoped: [...main.querySelectorAll('*')].filter((element) => !element.hasAttribute('data-sr')).map((element) => element.tagName),
      canvases: main.querySelectorAll('canvas').length,
      title: document.title,
    };
  });
  expect(frame.blocks).toEqual([
    'sticky-header',
    'step-stats-toggle',
    'search-filter-row',
    'd-flex gap-1 mb-2 align-items-center',
    'd-flex align-items-center gap-2 mb-2',
    'ranking-section',
    'ranking-section',
    'ranking-section',
    'ranking-section',
    'ranking-section',
    'mt-3',
  ]);
  expect(frame.sections).toEqual([
    'ranking-title ranking-pick|패턴 픽 (2개)',
    'ranking-title ranking-top|상위 3개 방',
    'ranking-title ranking-bottom|하위 3개 방',
    expect.stringMatching(/^ranking-title ranking-tiepair\|타이페어 가능 방 \(\d+개\)$/),
    'ranking-title |전체 방 목록',
  ]);
  expect(frame.canvases).toBeGreaterThan(0);
  expect(frame.unscoped).toEqual(Array(frame.canvases).fill('CANVAS'));
  expect(frame.title).toBe('SornRuvu');

  const pick = page.locator('.ranking-section[data-section="pick"]');
  await expect.poll(() => pick.locator('.ranking-title').textContent()).toContain('패턴 픽 (2개)');
  await expect.poll(() => pick.locator('.card-header small.text-muted').allTextContents()).toEqual(['s01', 's05']);
  const s01 = pick.locator('.table-card').first();
  // The step shown is the engine's own pick display step.
  await expect
    .poll(async () => (await s01.locator('.pick-tag').allTextContents()).map((tag) => tag.replace(/ → .*/, '')))
    .toEqual(['패턴1 1단계', '패턴3 1단계']);

  const overlay = s01.locator('.result-overlay');
  await expect.poll(() => overlay.locator('span').first().textContent()).toBe('플레이어');
  await expect.poll(() => overlay.locator('.bet-result-win').textContent()).toBe('이기셨습니다');
  await expect.poll(() => overlay.locator('.bet-result-amount').textContent()).toBe('+22,000');
  const s02 = page.locator('.ranking-section[data-section="all"] .table-card', { has: page.locator('small.text-muted', { hasText: /^s02$/ }) });
  await expect.poll(() => s02.locator('.result-overlay span').first().textContent()).toBe('뱅커');
  await expect.poll(() => s02.locator('.bet-result-amount').textContent()).toBe('-3,000');

  const badge = s01.locator('.countdown-badge');
  await expect.poll(() => badge.textContent()).toBe('30');
  await page.clock.setFixedTime(start + 5000);
  await expect.poll(() => badge.textContent()).toBe('25');
  await page.clock.setFixedTime(start + 30000);
  await expect.poll(() => badge.count()).toBe(0);

  await expect.poll(() => page.locator('.pattern-stats-bar').count()).toBe(0);
  await page.getByRole('button', { name: '분석별 통계' }).click();
  // Store renders are paced, so the band may show a frame after the click.
  await expect.poll(() => page.locator('.pattern-stat-item').count()).toBe(10);
  await expect.poll(() => page.locator('.pattern-stat-item').first().textContent()).toBe('패턴11293');

  // The settings panel comes last, after the log panel, and only while open.
  await page.locator('button[aria-label="settings"]').click();
  await page.locator('.pattern-slide-panel').waitFor();
  const blocks = await page.evaluate(() => [...document.querySelector('.main-content')!.children].map((element) => element.className));
  expect(blocks).toEqual([
    'sticky-header',
    'step-stats-toggle',
    'pattern-stats-bar',
    'search-filter-row',
    'd-flex gap-1 mb-2 align-items-center',
    'd-flex align-items-center gap-2 mb-2',
    ...Array(5).fill('ranking-section'),
    'mt-3',
    'pattern-backdrop',
    'pattern-slide-panel',
  ]);
  await page.locator('.pattern-panel-close').click();
  await expect.poll(() => page.locator('.pattern-slide-panel').count()).toBe(0);
  expect(await page.evaluate(() => document.querySelector('.main-content')!.lastElementChild!.className)).toBe('mt-3');
});
