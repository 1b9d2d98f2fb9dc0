// The page against the real core: sorn-driver answers every command.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, expect, inject, it } from 'vitest';
import { installBridge, openSession, startDriver, type Bridge, type Driver, type Session } from '@sorn/page-tests';

// scripts/test names the built driver; a run alone uses the default build folder.
const DRIVER =
  process.env.SORN_DRIVER ??
  fileURLToPath(new URL('../../../../build/tools/sorn-driver/sorn-driver', import.meta.url));

let home: string;
let driver: Driver;
let session: Session;
let bridge: Bridge;

beforeEach(async () => {
  home = mkdtempSync(path.join(tmpdir(), 'sorn-page-core-'));
  driver = startDriver(DRIVER, { env: { XDG_DATA_HOME: path.join(home, 'data'), TMPDIR: home } });
  session = await openSession({ dist: inject('dist') });
  bridge = await installBridge(session.page, { driver });
});

afterEach(async () => {
  bridge.dispose();
  try {
    await session.close();
  } finally {
    const exit = await driver.close();
    rmSync(home, { recursive: true, force: true });
    expect(exit.code, driver.stderr()).toBe(0);
  }
});

it('edits an option of the active strategy through the real core', async () => {
  const { page } = session;
  await page.goto(session.url('/strategy/evo'));
  await page.getByRole('button', { name: 'Options' }).click();
  // A setting without side effects: the UDP target port (sending stays off).
  const port = page.getByLabel('UDP 포트');
  await expect.poll(() => port.inputValue()).toBe('6001');
  await port.fill('6002');
  await port.press('Tab');
  await bridge.waitForCall('set_strategy_options');
  await expect
    .poll(async () => {
      const answer = await driver.invoke('get_strategy_options');
      return 'ok' in answer ? (answer.ok as Record<string, unknown>).udp_port : answer.error;
    })
    .toBe(6002);
  expect(bridge.callsOf('set_parse_strategy')).toEqual([{ command: 'set_parse_strategy', args: { strategyId: 'evo' } }]);
});
