import { describe, expect, it } from 'vitest';
import { usePageTest } from './support';

const t = usePageTest();
const xss = '<img src=x onerror="document.title=\'owned\'">';
const definition = {
  id: 'prog',
  name: 'Prog',
  description: '',
  http_behavior: '',
  ws_behavior: '',
  options: [
    { key: 'signal_port', label: xss, option_type: { type: 'number', min: 1, max: 65535 }, default: 9001, hint: xss, required: true, visible: true },
    { key: 'mode', label: 'Mode', option_type: { type: 'select', choices: [{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }] }, default: 'a', required: false, visible: true },
    { key: 'token', label: 'Token', option_type: { type: 'text' }, default: '', required: false, visible: false },
  ],
};

describe('option drawer', () => {
  it('opens from the header, loads, shows outside texts as text, saves the whole map, and closes on Escape', async () => {
    t.bridge.answer('get_current_strategy_definition', { hold: true });
    t.bridge.answer('get_strategy_options', { value: { signal_port: 9001, mode: 'a', token: 'abc' } });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/prog'));
    const options = page.getByRole('button', { name: 'Options' });
    await options.click();
    const drawer = page.getByRole('complementary', { name: 'Strategy Options' });
    await drawer.getByText('Loading options...').waitFor();
    (await t.bridge.waitForHeld('get_current_strategy_definition')).resolve(definition);

    const port = drawer.getByLabel(xss);
    await expect.poll(() => port.inputValue()).toBe('9001');
    expect(await drawer.getByText(xss).count()).toBe(2); // label and hint, as text
    expect(await page.locator('img').count()).toBe(0);
    await port.fill('9100');
    await port.press('Tab'); // committed when the field is left
    const save = await t.bridge.waitForCall('set_strategy_options');
    expect(save.args).toEqual({ options: { signal_port: 9100, mode: 'a', token: 'abc' } });
    await drawer.getByLabel('Mode').selectOption('b');
    expect((await t.bridge.waitForCall('set_strategy_options', 2)).args).toEqual({
      options: { signal_port: 9100, mode: 'b', token: 'abc' },
    });

    await page.keyboard.press('Escape');
    await drawer.waitFor({ state: 'detached' });
    await expect.poll(() => options.evaluate((b) => b === document.activeElement)).toBe(true);
    expect(await page.title()).toBe('Sorn');
  });

  it('the analysis page loads its panel only after its strategy is active', async () => {
    t.bridge.answer('set_parse_strategy', { hold: true });
    t.bridge.answer('get_current_strategy_definition', { value: { ...definition, id: 'type_b', options: [] } });
    const { page } = t.session;
    await page.goto(t.session.url('/strategy/type-b'));
    const held = await t.bridge.waitForHeld('set_parse_strategy');
    await page.getByRole('button', { name: 'App Settings' }).waitFor();
    expect(t.bridge.callsOf('get_current_strategy_definition')).toEqual([]);
    held.resolve('type_b');
    await page.getByText('No options available for this strategy.').waitFor();
    const order = t.bridge.calls.map((c) => c.command);
    expect(order.indexOf('get_current_strategy_definition')).toBeGreaterThan(order.indexOf('set_parse_strategy'));
  });
});
