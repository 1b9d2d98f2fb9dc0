// The Type-B console against the real core and a live site: run by the
// RealChrome test, which serves the site and checks what it received.
// Environment: SORN_DRIVER, SORN_DIST (the built front end), LOBBY_URL,
// MESSAGE (sent through the lobby's socket), CHROME_PATH (the driver's browser). Exit 0 when every step passed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { installBridge, openSession, startDriver } from '@sorn/page-tests';

const { SORN_DRIVER, SORN_DIST, LOBBY_URL, MESSAGE, CHROME_PATH } = process.env;
const TIMEOUT = 30000;

async function run(page) {
  // Type-B as start page and the lobby as launch URL, through App Settings.
  await page.goto(session.url('/'));
  await page.getByRole('button', { name: 'App Settings' }).or(page.getByRole('button', { name: 'Launch Chrome' })).first().waitFor();
  await page.keyboard.press('Control+Comma');
  const dialog = page.getByRole('dialog', { name: 'App Settings' });
  await dialog.getByLabel('Launch URL').fill(LOBBY_URL);
  await dialog.getByLabel('Start strategy').selectOption('type_b');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await page.waitForURL('**/strategy/type-b');
  await page.getByRole('button', { name: 'Launch Chrome' }).click();

  // The lobby's socket appears once the page opened it.
  const row = page.locator('.max-h-40 button', { hasText: 'sock=main' });
  await row.waitFor({ timeout: TIMEOUT });
  await row.click();
  await page.getByLabel('JSON Message').fill(MESSAGE);
  await page.getByRole('button', { name: 'Send Message' }).click();
  await page.getByText('Message sent successfully').waitFor({ timeout: TIMEOUT });

  await page.getByLabel('Workflow JSON').fill('{"flows":[{"target":"/lobby$","selector":"#clickTestBtn"}]}');
  await page.getByRole('button', { name: 'Execute Workflow' }).click();
  await page.getByText(/^Completed: 1\/1 steps in \d+ms$/).waitFor({ timeout: TIMEOUT });
  const row0 = await page.locator('.max-h-48 > div').first().innerText();
  if (!row0.startsWith(`[0]\nOK - ${LOBBY_URL} (`)) throw new Error(`unexpected step row: ${row0}`);
}

const home = mkdtempSync(path.join(tmpdir(), 'sorn-type-b-'));
const driver = startDriver(SORN_DRIVER, { env: { XDG_DATA_HOME: path.join(home, 'data'), TMPDIR: home, CHROME_PATH } });
const session = await openSession({ dist: SORN_DIST });
const bridge = await installBridge(session.page, { driver });
let failed = false;
try {
  await run(session.page);
} catch (error) {
  failed = true;
  console.error(error);
  console.error(`page debug log:\n${await session.page.getByTestId('debug-log').innerText().catch(() => '(none)')}`);
} finally {
  bridge.dispose();
  await session.close().catch((error) => {
    failed = true;
    console.error(error);
  });
  const exit = await driver.close();
  if (exit.code !== 0) {
    failed = true;
    console.error(`driver exit ${JSON.stringify(exit)}\n${driver.stderr()}`);
  }
  rmSync(home, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
