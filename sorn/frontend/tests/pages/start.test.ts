import { afterAll, afterEach, beforeAll, beforeEach, expect, inject, it } from 'vitest';
import {
  installBridge,
  launchChromium,
  openSession,
  type Bridge,
  type Browser,
  type Session,
} from '@sorn/page-tests';

let browser: Browser;
let session: Session;
let bridge: Bridge;

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

beforeEach(async () => {
  session = await openSession({ dist: inject('dist'), browser });
  bridge = await installBridge(session.page, { answers: { get_app_version: { value: '0.2.0' } } });
});

afterEach(async () => {
  bridge.dispose();
  await session.close();
});

it('asks the core for its version on start', async () => {
  await session.page.goto(session.url('/'));
  await expect.poll(() => session.page.getByTestId('version').textContent()).toBe('Version 0.2.0');
  expect(bridge.callsOf('get_app_version')).toEqual([{ command: 'get_app_version', args: {} }]);
});
