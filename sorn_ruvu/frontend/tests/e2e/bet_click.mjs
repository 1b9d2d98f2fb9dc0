// The board page in Chromium on the real board core: run by a C++ test that
// owns the game site and sorn. Usage:
//   node bet_click.mjs <signal port> <table id>
// with SORN_RUVU_DRIVER (the board driver) and SORN_PAGE_DIST (the built page).
// Connects ("접속"), prints "connected" on its own line so the caller can
// start the game, waits for the table's OPEN, clicks "뱅크" once and waits
// for the success log and the card's bet list. Exit 0 when all came, else 1
// with what was missing on standard error.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { installBridge, launchChromium, openSession, startDriver } from '@sorn/page-tests';

const [port, tableId] = process.argv.slice(2);
const driverPath = process.env.SORN_RUVU_DRIVER;
const dist = process.env.SORN_PAGE_DIST;
if (!/^\d+$/.test(port ?? '') || !tableId || !driverPath || !dist) {
  console.error('usage: SORN_RUVU_DRIVER=... SORN_PAGE_DIST=... node bet_click.mjs <signal port> <table id>');
  process.exit(2);
}

const SETTINGS = {
  ws_port: Number(port),
  show_top_rooms: true,
  show_bottom_rooms: true,
  show_tie_pair_rooms: true,
  show_pattern_pick_rooms: true,
  enable_pick_alarm: true,
};
// The pattern service is outside this check: no patterns, no network.
const PATTERN_SERVICE = '{"url":"https://patterns.test/api/r/sorn/patt/search","user":"","has_password":false,"session_only":false}';
const NO_PATTERNS = '{"count":0,"patterns":[]}';

async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The page log's messages without their time.
async function logMessages(page) {
  const lines = await page.locator('#logPanel .log-entry').allTextContents();
  return lines.map((line) => line.replace(/^\[\d\d:\d\d:\d\d\] /, ''));
}

const home = mkdtempSync(path.join(tmpdir(), 'board-bet-click-'));
const dataDir = path.join(home, 'data', 'com.sorn-ruvu.app');
mkdirSync(dataDir, { recursive: true });
writeFileSync(path.join(dataDir, 'settings.json'), JSON.stringify(SETTINGS));

const driver = startDriver(driverPath, {
  env: { XDG_DATA_HOME: path.join(home, 'data'), HOME: home, TMPDIR: home, SAMPLE: '', DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent' },
});
let browser;
let session;
let bridge;
let failure = null;
try {
  browser = await launchChromium();
  session = await openSession({ dist, browser });
  const page = session.page;
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  bridge = await installBridge(page, {
    driver,
    answers: { get_pattern_service: { value: PATTERN_SERVICE }, fetch_patterns: { value: NO_PATTERNS } },
  });
  await page.goto(session.url('/'));
  await until('the page to start', () => consoleLines.includes('page ready: is_sample_mode -> false'), 20000);

  await page.getByRole('button', { name: '접속' }).click();
  await until('"[ws] 접속 성공"', async () => (await logMessages(page)).includes('[ws] 접속 성공'), 20000);
  console.log('connected');

  const card = page.locator('[data-section="all"] .table-card', { has: page.locator('.card-header').getByText(tableId, { exact: true }) });
  await until('the card to show OPEN', async () => (await card.locator('.status-open').count()) === 1, 60000);
  const bank = card.locator('button', { hasText: /^뱅크$/ });
  await until('"뱅크" to be enabled', () => bank.isEnabled(), 10000);
  await bank.click();

  const success = `[bet_result] 성공 @ ${tableId.slice(0, 8)}`;
  await until(`"${success}"`, async () => (await logMessages(page)).includes(success), 30000);
  await until('"뱅크 1,000" on the card', async () => ((await card.textContent()) ?? '').includes('뱅크 1,000'), 10000);
  const errors = (await logMessages(page)).filter((message) => message.startsWith('[ERROR]'));
  if (errors.length) throw new Error(`the page logged errors: ${errors.join(' | ')}`);
  console.log('bet shown');
} catch (error) {
  failure = error;
  if (session) {
    const log = await logMessages(session.page).catch(() => []);
    console.error(`page log (newest first):\n${log.join('\n')}`);
    const cards = await session.page.locator('[data-section="all"]').innerHTML().catch(() => '');
    console.error(`the full list: ${cards.slice(0, 3000)}`);
  }
}
bridge?.dispose();
await session?.close().catch((error) => {
  failure ??= error;
});
await browser?.close();
const exit = await driver.close();
rmSync(home, { recursive: true, force: true });
if (!failure && (exit.code !== 0 || exit.signal)) failure = new Error(`the board driver ended with ${JSON.stringify(exit)}:\n${driver.stderr()}`);
if (failure) {
  console.error(`bet_click: ${failure.stack ?? failure}`);
  process.exit(1);
}
process.exit(0);
