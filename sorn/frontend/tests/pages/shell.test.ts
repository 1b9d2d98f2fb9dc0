import { describe, expect, it } from 'vitest';
import type { Page } from '@sorn/page-tests';
import { errorLines, usePageTest } from './support';

const t = usePageTest();

describe('routes', () => {
  it.each(['/', '/index.html'])('%s lands on the prog page, which selects its strategy', async (start) => {
    const { page } = t.session;
    await page.goto(t.session.url(start));
    await page.waitForURL('**/strategy/prog');
    await expect.poll(() => page.getByRole('heading', { level: 1 }).textContent()).toBe('Progmatic Game');
    expect(await t.bridge.waitForCall('set_parse_strategy')).toEqual({
      command: 'set_parse_strategy',
      args: { strategyId: 'prog' },
    });
    // A later navigation to the root lands there again.
    await page.goto(t.session.url('/strategy/type-c'));
    await page.evaluate(() => history.back());
    await page.waitForURL('**/strategy/prog');
  });

  it('shows the not-found view for an unknown path', async () => {
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/nope'));
    await expect.poll(() => page.getByRole('alert').textContent()).toBe("Sorry, there's nothing at this address.");
    expect(await page.title()).toBe('Not found');
  });
});

describe('header', () => {
  it('shows a connected core and closes Chrome', async () => {
    t.bridge.answer('get_connection_status', { value: { connected: true, cdp_port: 9901 } });
    t.bridge.answer('close_chrome', { value: null });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/evo'));
    await expect.poll(() => page.getByTestId('connection').textContent()).toBe('CDP: 9901');
    await page.getByRole('button', { name: 'Close Chrome' }).click();
    await page.getByRole('button', { name: 'Launch Chrome' }).waitFor();
    expect(await page.getByTestId('connection').textContent()).toBe('Disconnected');
    expect(t.bridge.callsOf('close_chrome')).toEqual([{ command: 'close_chrome' }]);
    // The game page's own start sequence asks too; the header asks once and never polls.
    expect(t.bridge.callsOf('get_connection_status').length).toBeLessThanOrEqual(2);
  });

  it('holds the launch button while Chrome starts, and logs a rejected launch', async () => {
    t.bridge.answer('launch_chrome', { hold: true });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/prog'));
    await page.getByRole('button', { name: 'Launch Chrome' }).click();
    const held = await t.bridge.waitForHeld('launch_chrome');
    expect(held.args).toEqual({ url: 'http://localhost:8888' });
    expect(await page.getByRole('button', { name: 'Launching...' }).isDisabled()).toBe(true);
    held.reject('Chrome not found');
    await page.getByRole('button', { name: 'Launch Chrome' }).waitFor();
    await expect.poll(() => errorLines(t.bridge)).toEqual(['Failed to launch Chrome: Chrome not found']);
  });

  it('turns connected after a successful launch', async () => {
    t.bridge.answer('launch_chrome', { value: { success: true, cdp_port: 9902, message: 'ok' } });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/type-b'));
    await page.getByRole('button', { name: 'Launch Chrome' }).click();
    await expect.poll(() => page.getByTestId('connection').textContent()).toBe('CDP: 9902');
  });
});

describe('theme', () => {
  it('follows the system without a reload while the choice is "system"', async () => {
    const { page } = t.session;
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.goto(t.session.url('/'));
    await page.waitForURL('**/strategy/prog');
    const dark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
    expect(await dark()).toBe(true);
    await page.emulateMedia({ colorScheme: 'light' });
    await expect.poll(dark).toBe(false);
    expect(await page.evaluate(() => window.__cdpMonitor!.getTheme!())).toBe('system');
  });

  it.each(['light', 'blue'])('keeps a stored %j light across a reload and system changes', async (stored) => {
    const { page } = t.session;
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.goto(t.session.url('/strategy/prog'));
    await page.evaluate((theme) => window.__cdpMonitor!.setTheme!(theme), stored);
    await page.reload();
    await page.getByRole('heading', { level: 1 }).waitFor();
    const dark = () => page.evaluate(() => document.documentElement.classList.contains('dark'));
    expect(await dark()).toBe(false);
    expect(await page.evaluate(() => window.__cdpMonitor!.getTheme!())).toBe('light');
    for (const scheme of ['light', 'dark'] as const) {
      await systemTurns(page, scheme);
      expect(await dark()).toBe(false);
    }
  });
});

// Switches the system scheme and returns once the page has heard the change:
// the page's own watch, registered earlier, has run by then.
async function systemTurns(page: Page, scheme: 'light' | 'dark') {
  await page.evaluate(() => {
    const w = window as unknown as { __schemeHeard: Promise<void> };
    w.__schemeHeard = new Promise((resolve) =>
      matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => resolve(), { once: true }),
    );
  });
  await page.emulateMedia({ colorScheme: scheme });
  await page.evaluate(() => (window as unknown as { __schemeHeard: Promise<void> }).__schemeHeard);
}

describe('settings dialog', () => {
  it('opens on Ctrl+, with the URL focused and closes on Escape, giving focus back', async () => {
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/prog'));
    const launch = page.getByRole('button', { name: 'Launch Chrome' });
    await launch.focus();
    await page.keyboard.press('Control+Comma');
    const dialog = page.getByRole('dialog', { name: 'App Settings' });
    await dialog.waitFor();
    const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.textContent);
    expect(await focused()).toBe('settings-launch-url');
    // Tab order follows the dialog, and stays inside it.
    const order = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    expect(order).toEqual(['settings-start-strategy', 'settings-theme', 'Cancel', 'Save', 'settings-launch-url']);
    await page.keyboard.press('Shift+Tab');
    expect(await focused()).toBe('Save');
    await page.keyboard.press('Control+Comma'); // already open: nothing changes
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => launch.evaluate((b) => b === document.activeElement)).toBe(true);
  });

  it('refuses an address that is not http(s) and stays open', async () => {
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/prog'));
    await page.keyboard.press('Control+Comma');
    for (const bad of ['file:///etc/passwd', 'javascript:alert(1)', 'localhost:8888', '']) {
      await page.getByLabel('Launch URL').fill(bad);
      await page.getByLabel('Launch URL').press('Enter');
      await expect.poll(() => page.getByRole('dialog').getByRole('alert').textContent()).toBe(
        'Enter an http:// or https:// address.',
      );
    }
    expect(await page.evaluate(() => localStorage.getItem('sorn-launch-url'))).toBeNull();
  });

  it('saves all three settings: a new start strategy leads to its page, the header launches the new URL', async () => {
    t.bridge.answer('launch_chrome', { value: { success: false, cdp_port: null, message: 'no' } });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/prog'));
    await page.getByRole('button', { name: 'Options' }).click();
    await page.getByRole('button', { name: 'App Settings' }).click();
    await page.getByLabel('Launch URL').fill('  http://127.0.0.1:9/lobby  ');
    await page.getByLabel('Start strategy').selectOption({ label: 'Type-C: Custom Filter' });
    await page.getByLabel('Theme').selectOption({ label: 'Dark' });
    await page.getByRole('button', { name: 'Save' }).click();
    await page.waitForURL('**/strategy/type-c');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect(
      await page.evaluate(() => [
        localStorage.getItem('sorn-launch-url'),
        localStorage.getItem('sorn-start-strategy'),
        localStorage.getItem('cdp-theme'),
      ]),
    ).toEqual(['http://127.0.0.1:9/lobby', 'type_c', 'dark']);
    await page.getByRole('button', { name: 'Launch Chrome' }).click();
    expect((await t.bridge.waitForCall('launch_chrome')).args).toEqual({ url: 'http://127.0.0.1:9/lobby' });
    // The root now leads to the new start page.
    await page.goto(t.session.url('/'));
    await page.waitForURL('**/strategy/type-c');
  });
});
