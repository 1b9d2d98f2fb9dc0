// The board page on the real native core: commands go to sorn_ruvu-driver
// (only the pattern service is answered here), and the driver's game socket
// connects to a loopback signal server that replays the recorded stream.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, expect, inject, it } from 'vitest';
import { installBridge, launchChromium, openSession, startDriver, type Bridge, type Browser, type Driver, type Session } from '@sorn/page-tests';
import { captureConsole, driverPath, logMessages, PATTERN_SERVICE, PATTERNS, recording, SETTINGS } from './board';
import { startSignalServer, type SignalServer } from './signalServer';

let browser: Browser;
let session: Session;
let bridge: Bridge;
let driver: Driver;
let server: SignalServer;
let home: string;

beforeEach(async () => {
  server = await startSignalServer(recording('evo-fake-site.jsonl').map((line) => line.payload as string));
  home = mkdtempSync(path.join(tmpdir(), 'board-driver-'));
  const dataDir = path.join(home, 'data', 'com.sorn-ruvu.app');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(path.join(dataDir, 'settings.json'), SETTINGS.replace('9001', String(server.port)));
  driver = startDriver(driverPath(inject('dist')), {
    env: { XDG_DATA_HOME: path.join(home, 'data'), HOME: home, TMPDIR: home, SAMPLE: '', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' },
  });
  browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
  session = await openSession({ dist: inject('dist'), browser });
});

afterEach(async () => {
  bridge?.dispose();
  await session?.close();
  await browser?.close();
  const exit = await driver?.close();
  await server?.close();
  rmSync(home, { recursive: true, force: true });
  expect(exit).toEqual({ code: 0, signal: null });
});

it('connects through the native core, and the real engine answers the picks', async () => {
  const engine: { command: string; answer: unknown }[] = [];
  const throughEngine = (command: string) => async (args: unknown) => {
    const answer = await driver.invoke(command, args ?? {});
    engine.push({ command, answer });
    if ('error' in answer) throw new Error(answer.error);
    return answer.ok;
  };
  const consoleLines = captureConsole(session.page);
  bridge = await installBridge(session.page, {
    driver,
    answers: {
      get_pattern_service: { value: PATTERN_SERVICE },
      fetch_patterns: { value: PATTERNS },
      match_patterns: throughEngine('match_patterns'),
      evaluate_results: throughEngine('evaluate_results'),
    },
  });
  const page = session.page;
  await page.goto(session.url('/'));
  await expect.poll(() => consoleLines.includes('page ready: is_sample_mode -> false')).toBe(true);

  await page.getByRole('button', { name: '접속' }).click();
  await server.connected();
  await expect.poll(() => engine.map((e) => e.command), { timeout: 10000 }).toEqual(['match_patterns', 'evaluate_results']);
  for (const { answer } of engine) {
    const rows = JSON.parse((answer as { ok: string }).ok) as { patt_code: string }[];
    expect(rows.map((row) => row.patt_code)).toEqual(['p1', 'p2']);
  }
  // The log panel shows its lines at the board's next render.
  await expect
    .poll(
      async () => {
        const log = await logMessages(page);
        return {
          connected: log.includes('[ws] 접속 성공'),
          patterns: log.includes('[pattern] 엔진에 패턴 전달 완료'),
          tables: log.filter((m) => m.startsWith('[table_list]')),
          errors: log.filter((m) => m.startsWith('[ERROR]')),
        };
      },
      { timeout: 10000 },
    )
    .toEqual({
      connected: true,
      patterns: true,
      tables: ['[table_list] 0개 테이블 수신', '[table_list] 0개 테이블 수신', '[table_list] 1개 테이블 수신'],
      errors: [],
    });

  server.closeClients();
  await expect.poll(async () => (await logMessages(page)).at(-1), { timeout: 10000 }).toBe('[ws] 서버 연결 종료');
  expect(await page.locator('.sticky-header .badge.bg-secondary').textContent()).toBe('연결 끊김');
});

// The core points its game socket at a new port before it writes the file and
// keeps it when the write fails: the page shows the port the next connect uses.
it('shows the port the core connects to after a failed save', async () => {
  const other = await startSignalServer([]);
  try {
    // The core read the file at start; a folder in its place now refuses the
    // rename that writes it (a mode would not stop root).
    const settingsFile = path.join(home, 'data', 'com.sorn-ruvu.app', 'settings.json');
    rmSync(settingsFile);
    mkdirSync(settingsFile);
    const consoleLines = captureConsole(session.page);
    bridge = await installBridge(session.page, {
      driver,
      answers: { get_pattern_service: { value: PATTERN_SERVICE }, fetch_patterns: { value: PATTERNS } },
    });
    const page = session.page;
    await page.goto(session.url('/'));
    await expect.poll(() => consoleLines.includes('page ready: is_sample_mode -> false')).toBe(true);
    await page.locator('button[aria-label="settings"]').click();
    const port = page.locator('input.settings-input[type=number]');
    expect(await port.inputValue()).toBe(String(server.port));
    await port.fill(String(other.port));
    await port.press('Enter');
    await expect.poll(async () => (await logMessages(page)).at(-1)).toMatch(/^\[settings\] 설정 저장 실패: /);
    expect([await port.inputValue(), await page.locator('.settings-hint').first().textContent()]).toEqual([
      String(other.port),
      `ws://localhost:${other.port} 로 접속합니다`,
    ]);
    expect(await port.locator('xpath=..').locator('.badge').count()).toBe(0);
    await page.locator('.pattern-panel-close').click();
    await page.getByRole('button', { name: '접속' }).click();
    await other.connected();
    expect(server.connections).toBe(0);
  } finally {
    await other.close();
  }
});
