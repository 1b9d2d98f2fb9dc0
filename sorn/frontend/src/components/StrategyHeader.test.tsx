import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'preact/test-utils';
import { fakeShell, mount, settle } from '../testing';
import { StrategyHeader } from './StrategyHeader';

afterEach(() => {
  delete window.__SORN__;
  document.body.replaceChildren();
});

const label = (root: Element) => root.querySelector('[data-testid=connection]')!.textContent;
const button = (root: Element, text: string) =>
  [...root.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;

describe('StrategyHeader', () => {
  it('reports a core already connected once, and asks only once', async () => {
    const shell = fakeShell({ get_connection_status: { connected: true, cdp_port: 9901 } });
    const changed = vi.fn();
    const { root } = mount(<StrategyHeader title="T" onConnectionChanged={changed} />);
    await settle();
    expect(label(root)).toBe('CDP: 9901');
    expect(root.querySelector('.rounded-full')!.className).toContain('bg-green-500');
    expect(button(root, 'Close Chrome')).toBeDefined();
    expect(changed.mock.calls).toEqual([[true, 9901]]);
    expect(shell.calls).toEqual([['get_connection_status']]);
  });

  it('shows disconnected after a failed status request and logs it', async () => {
    const shell = fakeShell({
      get_connection_status: () => { throw 'boom'; },
      log_from_frontend: null,
    });
    const changed = vi.fn();
    const { root } = mount(<StrategyHeader onConnectionChanged={changed} />);
    await settle();
    expect(label(root)).toBe('Disconnected');
    expect(root.querySelector('h1')!.textContent).toBe('Strategy');
    expect(changed).not.toHaveBeenCalled();
    expect(shell.calls[1]).toEqual(['log_from_frontend', { level: 'error', message: 'Failed to get connection status: boom' }]);
  });

  it('launches with the empty URL by default; a launch without success stays silent', async () => {
    const shell = fakeShell({
      get_connection_status: { connected: false, cdp_port: null },
      launch_chrome: { success: false, cdp_port: null, message: 'nope' },
    });
    const changed = vi.fn();
    const { root } = mount(<StrategyHeader onConnectionChanged={changed} />);
    await settle();
    act(() => button(root, 'Launch Chrome')!.click());
    expect(button(root, 'Launching...')!.disabled).toBe(true);
    await settle();
    expect(shell.calls[1]).toEqual(['launch_chrome', { url: '' }]);
    expect(button(root, 'Launch Chrome')!.disabled).toBe(false);
    expect(changed).not.toHaveBeenCalled();
  });

  it('keeps the connected state when a close fails', async () => {
    const shell = fakeShell({
      get_connection_status: { connected: true, cdp_port: 9901 },
      close_chrome: () => { throw 'still here'; },
      log_from_frontend: null,
    });
    const { root } = mount(<StrategyHeader />);
    await settle();
    act(() => button(root, 'Close Chrome')!.click());
    await settle();
    expect(label(root)).toBe('CDP: 9901');
    expect(shell.calls.at(-1)).toEqual(['log_from_frontend', { level: 'error', message: 'Failed to close Chrome: still here' }]);
  });

  it('calls no one after the page is left', async () => {
    let answer!: (v: unknown) => void;
    const shell = fakeShell({ get_connection_status: () => new Promise((resolve) => (answer = resolve)) });
    const changed = vi.fn();
    const { unmount } = mount(<StrategyHeader onConnectionChanged={changed} />);
    unmount();
    answer({ connected: true, cdp_port: 1 });
    await settle();
    expect(changed).not.toHaveBeenCalled();
    expect(shell.calls).toEqual([['get_connection_status']]);
  });

  it('the options button calls its callback, and without one does nothing', async () => {
    fakeShell({ get_connection_status: { connected: false, cdp_port: null } });
    const clicked = vi.fn();
    const { root } = mount(
      <>
        <StrategyHeader onOptionsClick={clicked} />
        <StrategyHeader />
      </>,
    );
    await settle();
    const options = root.querySelectorAll<HTMLButtonElement>('button[title=Options]');
    act(() => options.forEach((b) => b.click()));
    expect(clicked).toHaveBeenCalledTimes(1);
  });
});
